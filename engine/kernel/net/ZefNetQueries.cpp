// The network's system queries and the names of socket error codes.
#include "engine/kernel/net/XTcpConnection.h"

#include "engine/platform/net/PlatSocket.h"

#include <string>

namespace {
// Pairs a number with a string literal, so a name handed out from the table stays valid for the
// whole run and is not the caller's to free.
struct ErrorName
{
    int Code;
    const char* Name;
};

// The keys are Winsock's own numbers. An errno value from another system, such as 111, has no
// entry here.
const ErrorName kErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
    {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"},
    {11016, "WSA_QOS_ESERVICETYPE"},
    {11017, "WSA_QOS_EFLOWSPEC"},
    {11018, "WSA_QOS_EPROVSPECBUF"},
    {11019, "WSA_QOS_EFILTERSTYLE"},
    {11020, "WSA_QOS_EFILTERTYPE"},
    {11021, "WSA_QOS_EFILTERCOUNT"},
    {11022, "WSA_QOS_EOBJLENGTH"},
    {11023, "WSA_QOS_EFLOWCOUNT"},
    {11024, "WSA_QOS_EUNKOWNPSOBJ"},
    {11025, "WSA_QOS_EPOLICYOBJ"},
    {11026, "WSA_QOS_EFLOWDESC"},
    {11027, "WSA_QOS_EPSFLOWSPEC"},
    {11028, "WSA_QOS_EPSFILTERSPEC"},
    {11029, "WSA_QOS_ESDMODEOBJ"},
    {11030, "WSA_QOS_ESHAPERATEOBJ"},
    {11031, "WSA_QOS_RESERVED_PETYPE"},
};
} // namespace

// A plain search from the front, so the order of the table does not matter. An unlisted code, 0
// included, gives the fixed text and never null, so the result can go straight into a log line.
const char* ZefGetSocketErrorName(int code)
{
    for (const ErrorName& e : kErrorNames)
        if (e.Code == code)
            return e.Name;
    return "[unknown]";
}

bool ZefIsNetworkAlive()
{
    return PlatIsNetworkAlive();
}

std::vector<std::string> ZefGetLocalAddresses()
{
    std::vector<uint32_t> addresses;
    std::vector<std::string> texts;
    // A failed query gives an empty list, the same as a machine without addresses.
    if (!PlatGetIpv4Addresses(&addresses))
        return texts;
    XIp4Address text;
    for (uint32_t address : addresses) {
        // One address object is reused for each round. That works because emplace_back builds a
        // separate string from the text before the next Set changes the object.
        text.Set(address, 0);
        texts.emplace_back(text.GetString(XIp4Address::kAddress));
    }
    return texts;
}

// Takes a dotted address with or without a port. Host names are not looked up here, and null or a
// text that does not parse answers false.
bool ZefIsOwnAddress(const char* address)
{
    if (address == nullptr)
        return false;
    std::string dotted(address);
    dotted = dotted.substr(0, dotted.find(':'));
    uint32_t value = 0;
    // The order matters: value holds an address only once the parse has succeeded.
    return PlatParseIpv4(dotted.c_str(), &value) && PlatIsOwnIpv4(value);
}

const char* ZefGetHostName()
{
    // The buffer is shared by all calls and rewritten by the next one, so a caller that wants to
    // keep the name must copy it. On failure the result is a message instead of null.
    static char name[256];
    if (!PlatGetHostName(name, sizeof(name)))
        return "Error retreiving host name!";
    return name;
}
