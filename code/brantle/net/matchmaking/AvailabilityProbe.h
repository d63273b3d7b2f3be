#pragma once
// AvailabilityProbe: asks the service, with one UDP datagram naming the game, whether it is
// available before any other part of the matchmaking client is used. Polled without blocking; a
// service that does not answer within about four seconds (one resend) counts as available. Only
// an answer from the probed host with the right header is read.
#include <cstdint>
#include <string>

struct AvailabilityProbeSettings
{
    uint16_t Port = 27900;
    // The host is "<game name>.<domain>"; an override host takes its place (tests: loopback).
    std::string Domain = "available.meetline.net";
    std::string HostOverride;
    int64_t (*Clock)() = nullptr;
};

// The "AvailabilityDomain", "AvailabilityHost" and "AvailabilityPort" matchmaking settings replace
// the defaults (MatchServiceSettings.h).
AvailabilityProbeSettings& AvailabilityProbeSharedSettings();
void AvailabilityProbeDefaultSettings(AvailabilityProbeSettings* settings);

enum AvailabilityStatus : int32_t
{
    kAvailabilityUnknown = 0,
    kAvailabilityAvailable = 1,
    kAvailabilityUnavailable = 2,
    kAvailabilityTemporarilyUnavailable = 3,
};

class AvailabilityProbe
{
public:
    static constexpr int64_t kResendAfterMs = 2000;
    static constexpr size_t kMaxGameName = 31;
    static constexpr size_t kMaxAnswer = 64;

    static void Start(const char16_t* gameName);
    static int32_t Poll();
    static int32_t Status();
    // For tests and shut-down: closes the socket and forgets the status.
    static void Reset();
    // The request's bytes for a game name.
    static std::string RequestDatagram(const std::string& gameName);
};
