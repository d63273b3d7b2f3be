#pragma once
// What the scheme control service's files share: the scheme lists and records found by name each
// time (a bank may be reloaded between two messages), deep copies of schemes, the table of editor
// values ("Q." number, "QQ." display text, scheme field) and of weapon values, the display texts,
// and named values read and written with a stated answer when they are missing. Main thread only.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "engine/kernel/dataresources/XDataResource.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class XContainer;

namespace SchemeValues {

void LogLine(const std::string& line);

// The record of a data value opened for writing while the object lives (its hooks run when the
// edit ends); null, with "Failed to create data resource : " and the name logged, when the value
// is missing or holds another record.
template <class Record> class RecordEdit
{
public:
    explicit RecordEdit(const char* valueName)
    {
        ZefPtr<XDataResource> value;
        XContainer* record = nullptr;
        if (ZefSucceeded(ZNGetDataResource(valueName, &value)) && value)
            record = value->BeginEdit(&m_Guard);
        if (record == nullptr || record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&Record::sClass)) {
            (void)m_Guard.EndEdit(); // nothing was changed
            LogLine(std::string("Failed to create data resource : ") + valueName + "\n");
            return;
        }
        m_Record = static_cast<Record*>(record);
    }
    ~RecordEdit() { (void)m_Guard.EndEdit(); } // the hooks' answer changes nothing here
    RecordEdit(const RecordEdit&) = delete;
    RecordEdit& operator=(const RecordEdit&) = delete;
    Record* operator->() const { return m_Record; }
    Record* Get() const { return m_Record; }
    explicit operator bool() const { return m_Record != nullptr; }

private:
    DataResourceEdit m_Guard;
    Record* m_Record = nullptr;
};
using SchemeEdit = RecordEdit<SchemeData>;

// The list of that name ("DATA.LockedSchemes", "DATA.Schemes"); null, with
// "Failed to create data resource : " and the name logged, when it is missing.
SchemeColective* FindList(const char* name);
// The first scheme of the list whose name is the text (exact), or null.
SchemeData* FindScheme(SchemeColective* list, const std::string& name);
// The working copy's fields into the target, each weapon record a copy of its own, so that
// editing one never changes the other.
bool CopySchemeDeep(SchemeData* target, const SchemeData* source);
// A new scheme holding a deep copy of the source; null when none can be made.
ZefPtr<SchemeData> CloneScheme(const SchemeData* source);

// Named values: a missing text reads empty and a missing number 0 (of the signed or unsigned
// kind); a write to a missing value is lost.
std::string Text(const char* name);
int32_t Number(const char* name);
void SetText(const char* name, const std::string& text);
void SetNumber(const char* name, int32_t value);
// The text of the value that the name names, or the name itself when there is no such text.
std::string DisplayText(const std::string& textName);

// One rule of the scheme as the editor shows it.
struct EditorValue
{
    const char* Number;  // "Q." value
    const char* Display; // "QQ." text, or null
    int32_t SchemeData::*IntField;
    bool SchemeData::*FlagField; // the rules kept as flags (exactly one of the two is set)
};
extern const EditorValue kEditorValues[];
extern const uint32_t kEditorValueCount;
// The display text of an editor value for a number, as the refresh writes it.
std::string FormatDisplay(const char* number, int32_t value);
// Writes the "QQ." text of the editor value of that "Q." name for its current number.
void RefreshDisplay(const char* number);

// One weapon record of the scheme with its editor value (a WeaponSettingsData data value).
struct WeaponValue
{
    const char* Name;
    ZnRecordRef<WeaponSettingsData> SchemeData::*Field;
};
extern const WeaponValue kWeaponValues[];
extern const uint32_t kWeaponValueCount;

// The ranges the editor keeps (one of the listed steps, else the first); a value from a file is
// brought into them before it reaches the working copy or the editor. True when one moved.
bool ClampScheme(SchemeData* scheme);

// A name the player may not give a scheme: empty, beginning with a blank or "*", longer than
// kMaxSchemeNameBytes (a list cell shows it), or holding an action string's separators ("^", "$",
// "#"), "%" or a control character (names become parts of action strings).
constexpr size_t kMaxSchemeNameBytes = 64;
bool IsRefusedSchemeName(const std::string& name);
// The first proposal "<FETXT.Settings> k" (k = 1, 2, ...) that is not among the names taken.
std::string FreeSchemeName(const std::set<std::string>& taken);

// The result value of a question ("FE.CompareScheme$Q.Verdict"): true when the name is not empty
// and names an int value; a missing value or one of another kind is logged.
bool IsResultValue(const char* name);
// Writes 1 or 0 into a result value (nothing when IsResultValue says no).
void WriteResult(const char* name, bool value);

} // namespace SchemeValues
