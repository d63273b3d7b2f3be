# A developer's script debugger session over the telnet console, driven from the test program.
# Prints one "OK name" or "FAIL name" line per check.
import socket
import sys
import time

port = int(sys.argv[1])
s = socket.create_connection(("127.0.0.1", port), timeout=10)


pending = b""


def read_until(token, limit=10.0):
    """What arrived up to and including the token; later bytes stay for the next read."""
    global pending
    end = time.time() + limit
    while token not in pending and time.time() < end:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        pending += chunk
    at = pending.find(token)
    if at < 0:
        data, pending = pending, b""
        return data
    data, pending = pending[:at + len(token)], pending[at + len(token):]
    return data


def check(name, condition):
    print(("OK " if condition else "FAIL ") + name, flush=True)


def command(line, token):
    s.sendall(line.encode() + b"\r\n")
    return token in read_until(token)


check("menu", b"0. Script commands" in read_until(b"Q. Disconnect"))
s.sendall(b"0")
check("open files", b"OPEN: FILE level" in read_until(b"OPEN: FILE level"))
check("file", command("f level", b"FSET: Breakpoint file set to FILE level"))
check("break", command("break 8", b"BSET: breakpoint set at LINE 8 in FILE level"))
check("evaluate", command("e counter", b"5.000000"))
stop = read_until(b"STOP: break in FILE level at LINE 8:   echo('turn ', turn)")
check("stop", stop.endswith(b"STOP: break in FILE level at LINE 8:   echo('turn ', turn)"))
read_until(b"LCAL: name: seven")
check("backtrace", command("bt", b"STAK: #0 FUNC ? FILE level LINE 8"))
check("getlocal", command("gl 0", b"LCAL: turn: 7"))
check("step", command("s", b"STOP: break in FILE level at LINE 9:   counter = counter + 1"))
read_until(b"LCAL: name: seven")
check("continue", command("c", b"CONT: continuing..."))
s.sendall(b"\x03")
check("menu again", b"Q. Disconnect" in read_until(b"Q. Disconnect"))
s.close()
print("DONE", flush=True)
