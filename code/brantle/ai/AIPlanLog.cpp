/*
 * Sends each trace line to an optional in-memory list and, at log level 2, to a text file that is
 * reopened for every line. One flag remembers whether the file has been started, and so decides
 * between overwriting and appending.
 */
#include "code/brantle/ai/AIPlanLog.h"

#include "code/brantle/data/access/AppData.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"

namespace {

bool gPlanLogOpen = false;
// Borrowed from the caller, who must clear it with null before the list is destroyed.
std::vector<std::string>* gPlanLogCapture = nullptr;

void WritePlanLogLine(const std::string& line)
{
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::State, &folder)))
        return;
    ZefPtr<XFileStorage> storage(XFileStorage::Create((folder + "/").c_str()));
    if (!storage)
        return;
    XStream* raw = nullptr;
    const uint32_t mode = gPlanLogOpen ? kZefOpenAppend : kZefOpenWrite;
    if (ZefFailed(storage->CreateStream("AIPlanLog.txt", mode, &raw)) || raw == nullptr)
        return;
    ZefPtr<XStream> stream;
    stream.Attach(raw);
    // Set only once the stream has opened, so a failed first attempt leaves the next line to start
    // the file.
    gPlanLogOpen = true;
    const std::string text = line + "\r\n";
    uint32_t written = 0;
    (void)stream->Write(text.data(), uint32_t(text.size()), &written); // a full disc loses trace only
}

} // namespace

int32_t AIGetLogLevel()
{
    return ZNGetComputerPlayerOptions().TestMode;
}

bool AIPlanLogEnabled()
{
    return AIGetLogLevel() == 2 || gPlanLogCapture != nullptr;
}

void AIPlanLog(const std::string& line)
{
    if (gPlanLogCapture != nullptr)
        gPlanLogCapture->push_back(line);
    if (AIGetLogLevel() == 2)
        WritePlanLogLine(line);
}

void AIClosePlanLog()
{
    gPlanLogOpen = false;
}

void AISetPlanLogCapture(std::vector<std::string>* capture)
{
    gPlanLogCapture = capture;
}
