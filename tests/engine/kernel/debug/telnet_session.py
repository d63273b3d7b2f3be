# A developer's telnet session against the console, driven from the test program, which serves
# the console meanwhile. Prints one "OK name" or "FAIL name" line per check.
import socket
import sys
import time

port = int(sys.argv[1])


def connect():
    return socket.create_connection(("127.0.0.1", port), timeout=10)


def read_until(s, token, limit=10.0):
    data = b""
    end = time.time() + limit
    while token not in data and time.time() < end:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    return data


def check(name, condition):
    print(("OK " if condition else "FAIL ") + name, flush=True)


a = connect()
menu = read_until(a, b"Q. Disconnect")
check("options", menu.startswith(bytes([255, 251, 1, 255, 253, 3])))
check("menu", b"You are connected to the Vantrel telnet server V0.1" in menu
      and b"0. Test screen" in menu and b"1. <no service available>" in menu)

a.sendall(b"0")
attached = read_until(a, b"Press Ctrl+C to return to the menu")
check("attach", b"You have connected to the service : " in attached and b"Test screen" in attached)

a.sendall(b"ab\x08c\r\n")
check("backspace", b"GOT:[ac]" in read_until(a, b"GOT:[ac]"))

a.sendall(b"x" * 300 + b"\r\n")
long_reply = read_until(a, b"x" * 255 + b"]")
check("overflow", b"did not fit in the buffer." in long_reply)
check("cut", b"GOT:[" + b"x" * 255 + b"]" in long_reply)

a.sendall(b"\xff\xfb\x18plain\xff\xfa\x18\x01\xff\xf0\r\n")
check("negotiation", b"GOT:[plain]" in read_until(a, b"GOT:[plain]"))

a.sendall(b"\x03")
check("interrupt", b"Q. Disconnect" in read_until(a, b"Q. Disconnect"))

others = [connect() for _ in range(15)]
for o in others:
    read_until(o, b"Q. Disconnect")
late = connect()
refused = read_until(late, b"Access Denied")
check("seventeenth", b"** ERROR ** Access Denied" in refused)
late.settimeout(5)
rest = b""
try:
    while True:
        chunk = late.recv(4096)
        if not chunk:
            break
        rest += chunk
    check("seventeenth closed", True)
except socket.timeout:
    check("seventeenth closed", False)

a.sendall(b"q")
check("goodbye", b"Server shutting down - goodbye!" in read_until(a, b"goodbye!"))
for o in others:
    o.close()
late.close()
a.close()
print("DONE", flush=True)
