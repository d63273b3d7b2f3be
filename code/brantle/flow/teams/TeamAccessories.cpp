// A team's accessories and speech bank. Each accessory edit value ("User.Hat", "User.Glasses", "User.Tash",
// "User.Gloves") holds the name of an accessory record, optionally followed by ":" and the variant, which indexes the
// record's offsets list; a name alone is variant 0.
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include "engine/runtime/math/ZefRandom.h"

#include <cstdlib>
#include <iterator>

// Steps the variant of one accessory edit value and writes it back. The command is a kind with an
// optional sign after it: "Hat+" or plain "Hat" steps forwards, "Hat-" steps backwards. The kinds
// are singular here, while BuildAttachmentList takes "Hats". An empty edit value, or one that
// names no accessory record, is left as it is.
void TeamControlService::CycleAttachmentVariant(const char* command)
{
    if (command == nullptr || command[0] == '\0')
        return;
    const std::string text = command;
    bool forwards = true;
    size_t end = text.find('+');
    if (end == std::string::npos) {
        end = text.find('-');
        forwards = end == std::string::npos;
    }
    // With no sign in the text, end is npos and substr takes the whole text, so "Tash" gives the
    // kind "Tash" and a forward step.
    const std::string kind = text.substr(0, end);
    const char* valueName = kind == "Hat"       ? "User.Hat"
                            : kind == "Glasses" ? "User.Glasses"
                            : kind == "Tash"    ? "User.Tash"
                                                : nullptr;
    if (valueName == nullptr) {
        TeamValues::LogLine("ERROR: Unknown tupe of attachment - '" + kind + "'\n");
        return;
    }
    const std::string value = TeamValues::Text(valueName);
    if (value.empty())
        return;
    const size_t colon = value.find(':');
    // Without a colon, substr(0, npos) gives the whole value as the name, and the variant stays 0.
    const std::string name = value.substr(0, colon);
    // The variant is read as a number of at most nine digits; anything else counts as 0.
    int64_t variant = 0;
    if (colon != std::string::npos) {
        const std::string number = value.substr(colon + 1);
        // The length is tested before the conversion: nine digits reach at most 999999999, which
        // fits a 32-bit long, so atol cannot overflow. The digit test also keeps out signs and
        // spaces, so the variant is never negative here.
        if (!number.empty() && number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos)
            variant = std::atol(number.c_str());
    }
    XContainer* record = nullptr;
    // The class is tested before the static_cast below, because the edit value is plain text and
    // could name a record of another kind.
    if (ZefFailed(ZNGetDataContainer(name.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return;
    const int64_t count = static_cast<const ZNFE_GribAttachments*>(record)->m_Offsets.GetCount();
    // With no offsets or a single one there is nothing to step to, and the edit value keeps its
    // text, with or without a variant.
    if (count <= 1)
        return;
    // The step wraps round at both ends. With 3 offsets, forwards runs 0, 1, 2, 0 and backwards
    // from 0 gives 2.
    if (forwards)
        variant = variant >= count - 1 ? 0 : variant + 1;
    else
        variant = variant <= 0 ? count - 1 : variant - 1;
    // The variant is written out even when it is 0, so a value that was a name alone comes back
    // from a full round as the name with ":0".
    TeamValues::SetText(valueName, (name + ":" + std::to_string(variant)).c_str());
}

namespace {

// One kind of accessory the pop-up can list. TypeCount tells how many entries of Types are
// compared; rows with one type repeat it only to fill the array. Prefix is the start of the
// message a chosen row sends, completed with the name of the accessory record.
struct AttachmentKind
{
    const char* Kind;
    AttachmentTypeEnum Types[2];
    uint32_t TypeCount;
    const char* Prefix;
};

// Hats are the one kind that gathers two attachment types, so full and partial hats share a list
// and both end up in "User.Hat".
const AttachmentKind kAttachmentKinds[] = {
    {"Hats", {kAttachmentHat, kAttachmentPartialHat}, 2, "ZNMsg.AttachHat$"},
    {"Gloves", {kAttachmentGloves, kAttachmentGloves}, 1, "ZNMsg.AttachGloves$"},
    {"Glasses", {kAttachmentGlasses, kAttachmentGlasses}, 1, "ZNMsg.AttachGlasses$"},
    {"Tash", {kAttachmentMustache, kAttachmentMustache}, 1, "ZNMsg.AttachTash$"},
};

// The 43 lines every speech bank holds.
const char* const kSpeechLines[] = {
    ".Cheer",
    ".ClutchChest",
    ".Collect",
    ".CrateDrop",
    ".DamageInflictedA",
    ".DamageInflictedB",
    ".Disbelief",
    ".EnemyDeath",
    ".FireDamage",
    ".FirstBlood",
    ".FriendlyDeath",
    ".Gasp",
    ".GrenadeLanded",
    ".Incoming",
    ".Jump",
    ".MaxDamage",
    ".Missed",
    ".Mistake",
    ".NoDamageA",
    ".NoDamageB",
    ".Nooo",
    ".PointAndLaugh",
    ".PullNinjaRope",
    ".Punch",
    ".Revenge",
    ".SadSigh",
    ".Shakefist",
    ".ShallowDrown",
    ".ShortOnTime",
    ".Shriek",
    ".SkipGo",
    ".Sneeze",
    ".Startled",
    ".StartTurn",
    ".Taunt",
    ".Titter",
    ".Traitor",
    ".Victory",
    ".Waiting",
    ".WeaponFired",
    ".WipeBrow",
    ".GribBounce",
    ".Yawn",
};
static_assert(std::size(kSpeechLines) == 43);

// Tells whether an accessory must be kept out of the list. Only a lock that leads to a
// ZNFE_UnlockableItem that is not available counts as locked. An empty lock, no directory, an
// unknown name or a record of another class all leave the accessory open.
bool IsAttachmentLocked(const XString& lock)
{
    ZNUnlockableDirectory* directory = ZNGetUnlockableDirectory();
    ZefPtr<XDataResource> value;
    if (lock.IsEmpty() || directory == nullptr || ZefFailed(directory->FindUnlockable(lock.c_str(), &value)) ||
        value == nullptr)
        return false;
    XContainer* record = value->GetContainer();
    return record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass) &&
           !static_cast<ZNFE_UnlockableItem*>(record)->IsAvailable();
}

// Adds one message at the end of a row's list. The old count is taken before the list grows, since
// it is the index of the new last entry; if Edit gives no array, the message is dropped.
void AppendAttachmentMessage(MFieldArray<XString>& list, const std::string& text)
{
    const uint32_t count = list.GetCount();
    if (XString* texts = list.Edit(count + 1))
        texts[count] = text.c_str();
}

// Builds the message that writes a vector to a data value. A scale of one on "ZND.Vector.Scale"
// becomes "ZNMsg.SetDataResource^ZND.Vector.Scale^1.000000,1.000000,1.000000".
std::string VectorText(const char* name, const XVector3& v)
{
    char text[160];
    return ZNFormatString(text, sizeof(text), "ZNMsg.SetDataResource^%s^%f,%f,%f", name, double(v.x), double(v.y),
                          double(v.z));
}

// Makes one row of the pop-up: a gap, the label and a gap. BuildAttachmentList reaches the label
// as column 1, so this order must stay. The text is a string table id when textId is set,
// otherwise the words to show. prefixChoice is the complete choice message, not just its prefix.
ZefPtr<ZNFE_ListBoxRows> AttachmentRow(const std::string& text, bool textId, const std::string& prefixChoice)
{
    ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    row->m_RowHeight = 25.0f;
    row->m_BorderFitContents = true;
    ZefPtr<ZNFE_GapColumns> before(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    ZefPtr<ZNFE_GapColumns> after(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    ZefPtr<ZNFE_StringColumns> label(
        textId ? static_cast<ZNFE_StringColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance())
               : static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
    label->m_Text = text.c_str();
    label->m_FontSize = 20.0f;
    label->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    label->m_ColourFRONT_Highlight = kGC_Solid_White;
    // Read on the pop-up's light paper: a light outline, and the highlight round the text only.
    label->m_ColourBACK_Normal = kBC_White;
    label->m_ColourBACK_Highlight = kBC_Dark;
    label->m_KeepWhiteSpace = false;
    if (!textId)
        label->m_Justification = kEdgeJustifyCentreCentre;
    (void)row->m_Columns.Append(before.Get()); // a row short of a column still shows its text
    (void)row->m_Columns.Append(label.Get());
    (void)row->m_Columns.Append(after.Get());
    // The choice message stands first because it sets the edit value; FE.DoneSomething, which
    // leads to UpdateTeamMenuFlags, comes after it so that the flags can take the new choice into
    // account.
    for (const char* message : {prefixChoice.c_str(), "FE.DoneSomething", "ZNMsg.GribControl$AttachmentsReady",
                                "FE.PopulateTable$ZNTeamAttachments", "ZNMsg.KillPopUp"})
        AppendAttachmentMessage(row->m_Messages_Selected, message);
    return row;
}

} // namespace

// Refills the shared "ZNFEP.OutfitList" record for one kind: the "nothing" row first, then a row
// for each accessory of that kind that is not locked. An unknown kind returns before the list is
// touched, so the earlier rows stay.
void TeamControlService::BuildAttachmentList(const char* kind)
{
    const std::string text = kind != nullptr ? kind : "";
    const AttachmentKind* found = nullptr;
    for (const AttachmentKind& candidate : kAttachmentKinds)
        if (text == candidate.Kind)
            found = &candidate;
    if (found == nullptr) {
        TeamValues::LogLine("Invalid attachment type : " + text + "\n");
        return;
    }
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("ZNFEP.OutfitList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        TeamValues::LogLine("Failed to load data resource : ZNFEP.OutfitList\n");
        return;
    }
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    if (list->m_Rows.GetCount() > 0)
        (void)list->m_Rows.Remove(0, list->m_Rows.GetCount()); // removing every row cannot fail
    // This row's choice message is the bare prefix, such as "ZNMsg.AttachHat$", with no record
    // name after it.
    ZefPtr<ZNFE_ListBoxRows> nothing = AttachmentRow("FETXT.Nothing", false, found->Prefix);
    // The "nothing" row shows the text of its id.
    if (auto* label = static_cast<ZNFE_StringColumns*>(nothing->m_Columns[1]))
        label->m_Text = TeamValues::Text("FETXT.Nothing").c_str();
    // Highlighting this row resets the preview's position, scale and orientation as well as its
    // mesh; otherwise the offsets of the accessory highlighted before would remain in those
    // values.
    for (const char* message :
         {"ZNMsg.SetDataResource^ZND.Vector.Position^0,-30,0", "ZNMsg.SetDataResource^ZND.Vector.Scale^1,1,1",
          "ZNMsg.SetDataResource^ZND.Vector.Orientation^0,0,0",
          "ZNMsg.SetDataResource^ZND.CurrentAttachment^ZN.Mesh.Nothing"})
        AppendAttachmentMessage(nothing->m_Messages_Highlighted, message);
    (void)list->m_Rows.Append(nothing.Get()); // a row the list cannot take is left out
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (const auto* accessory = ZNGetNextDataRecord<ZNFE_GribAttachments>(&iterator, &value)) {
        bool ofKind = false;
        for (uint32_t t = 0; t < found->TypeCount; ++t)
            ofKind = ofKind || accessory->GetType() == found->Types[t];
        if (!ofKind || IsAttachmentLocked(accessory->m_Lock))
            continue;
        // The resource's own name goes into the choice message and from there into the edit value,
        // where CycleAttachmentVariant looks the record up again.
        const std::string name = value->GetName();
        const std::string textId =
            accessory->m_MeshTextNameID.IsEmpty() ? accessory->m_MeshID.c_str() : accessory->m_MeshTextNameID.c_str();
        ZefPtr<ZNFE_ListBoxRows> row = AttachmentRow(textId, true, found->Prefix + name);
        // An accessory without front-end offsets gets neutral values: position and orientation
        // zero, but scale one, since a zero scale would shrink the mesh to nothing.
        const ZNFE_AttachmentOffsets* offsets = accessory->m_FrontEndOffsets.Get();
        const XVector3 zero{0.0f, 0.0f, 0.0f};
        const XVector3 one{1.0f, 1.0f, 1.0f};
        AppendAttachmentMessage(row->m_Messages_Highlighted,
                                VectorText("ZND.Vector.Position", offsets ? offsets->m_PositionOffset : zero));
        AppendAttachmentMessage(row->m_Messages_Highlighted,
                                VectorText("ZND.Vector.Scale", offsets ? offsets->m_ScaleOffset : one));
        AppendAttachmentMessage(row->m_Messages_Highlighted,
                                VectorText("ZND.Vector.Orientation", offsets ? offsets->m_OrientationOffset : zero));
        // The preview prefers the front-end mesh and falls back to the accessory's ordinary mesh
        // when none is named.
        const std::string mesh =
            accessory->m_FrontEndMeshID.IsEmpty() ? accessory->m_MeshID.c_str() : accessory->m_FrontEndMeshID.c_str();
        AppendAttachmentMessage(row->m_Messages_Highlighted, "ZNMsg.SetDataResource^ZND.CurrentAttachment^" + mesh);
        // The sort text is what the id stands for in the string table, not the id itself, so it
        // matches what the player reads.
        row->m_Sort = TeamValues::Text(textId.c_str()).c_str();
        row->m_Index = accessory->m_MeshTextNameID;
        (void)list->m_Rows.Append(row.Get());
    }
}

// Plays a random line of the bank in "User.Speech". m_SpeechSound holds the playing sample and
// m_LoadedSpeechBank the bank it came from; both last between calls, so the next call can stop the
// one and swap the other.
void TeamControlService::PlayRandomSpeech()
{
    std::string bank;
    if (!TeamValues::ReadText("User.Speech", &bank) || bank.empty())
        return;
    ZNGameSounds* sounds = ZNGetGameSounds();
    // The previous sample is released before its bank may be unloaded further down. The handle is
    // cleared even without a sound service, so it is not released a second time.
    if (m_SpeechSound != 0) {
        if (sounds != nullptr)
            sounds->ReleaseSound(m_SpeechSound);
        m_SpeechSound = 0;
    }
    ZNAudioBanks* banks = ZNGetAudioBanks();
    if (sounds == nullptr || banks == nullptr)
        return;
    // A name of two letters or fewer leaves nothing after the prefix, and substr(2) would throw on
    // a single letter.
    if (bank.size() <= 2)
        return;
    // Sample names leave out the bank's two-letter prefix: "voclassi" and ".Cheer" make
    // "classi.Cheer".
    const std::string sound = bank.substr(2) + kSpeechLines[ZefGraphicsRandom() % std::size(kSpeechLines)];
    // The bank is swapped only when the choice differs from the loaded one, so repeated lines from
    // one bank need no reload. The old bank is unloaded before the new one is loaded.
    if (bank != m_LoadedSpeechBank) {
        if (!m_LoadedSpeechBank.empty())
            banks->UnloadBank(m_LoadedSpeechBank.c_str());
        m_LoadedSpeechBank = bank;
        banks->LoadBank(bank.c_str());
    }
    m_SpeechSound = sounds->PlaySound(sound.c_str());
}
