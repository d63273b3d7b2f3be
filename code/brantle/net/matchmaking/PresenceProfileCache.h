#pragma once
// The presence client's profile cache as the text file "gp.info": a version line ("2"), then per
// profile a line "[<id>]", its "key=value" lines and an empty line. Profiles are kept by id in 32
// buckets walked in order; a profile known only by its user id is not written back.
//
//   PresenceProfileTable table;
//   ReadPresenceCache(text, &table);        // a damaged file loads what comes before the damage
//   std::string again = WritePresenceCache(table);
//
// The file is the user's and may be anything: lines and values are bounded, numbers read without
// overflow, and texts cut to their fields' sizes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum PresenceSex : int32_t
{
    kPresenceMale = 1280,
    kPresenceFemale = 1281,
    kPresenceUnspecified = 1282,
};

struct PresenceProfileInfo
{
    static constexpr size_t kNickSize = 30;
    static constexpr size_t kEmailSize = 50;
    static constexpr size_t kNameSize = 30;
    static constexpr size_t kHomepageSize = 75;
    static constexpr size_t kZipSize = 10;
    static constexpr size_t kCountrySize = 2;
    static constexpr size_t kAimSize = 50;

    std::string Nick, Email, FirstName, LastName, Homepage;
    int32_t IcqUin = 0;
    std::string ZipCode, CountryCode;
    int32_t BirthDay = 0, BirthMonth = 0, BirthYear = 0;
    int32_t Sex = kPresenceUnspecified;
    int32_t PublicMask = 0;
    std::string AimName;
    int32_t Pic = 0, OccupationId = 0, IndustryId = 0, IncomeId = 0, MarriedId = 0, ChildCount = 0, Interests1 = 0,
            Ownership1 = 0, ConnTypeId = 0;
};

struct PresenceProfile
{
    int32_t ProfileId = 0;
    int32_t UserId = 0;
    std::unique_ptr<PresenceProfileInfo> Info;
};

class PresenceProfileTable
{
public:
    static constexpr size_t kBuckets = 32;
    PresenceProfileTable() : m_Buckets(kBuckets) {}
    PresenceProfile* Find(int32_t profileId);
    PresenceProfile* FindOrAdd(int32_t profileId);
    // Drops every profile without information.
    void DropProfilesWithoutInfo();
    // In bucket order (id modulo 32), then in the order added.
    std::vector<const PresenceProfile*> All() const;
    size_t Size() const;

private:
    static size_t Bucket(int32_t profileId);
    std::vector<std::vector<std::unique_ptr<PresenceProfile>>> m_Buckets;
};

constexpr int32_t kPresenceCacheVersion = 2;
// Key and value buffers of a cache line; a key or value that fills one ends its entry.
constexpr size_t kPresenceCacheBuffer = 512;

// Loads the entries of a cache file's text into the table (nothing unless the version is 2).
void ReadPresenceCache(std::string_view text, PresenceProfileTable* table);
// The text of a cache file holding the table's profiles.
std::string WritePresenceCache(const PresenceProfileTable& table);
