/*
 * Turns a landscape file into a checked LandFrameStore tree. LoadLandscapeFile opens the file,
 * ReadLandscapeStream checks the class of the root, and ReadLandObjectStream picks the binary or
 * XML reader by the first four bytes. Each of them clears the caller's root first, so a failure
 * leaves it empty.
 */
#include "code/brantle/land/LandLevelFile.h"

#include "code/brantle/land/LandFrameStore.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"

#include <cstring>

namespace {
constexpr uint32_t kLandLevelFileOpenRead = 0x1;
}

ZefResult ReadLandObjectStream(XStream* stream, const char* what, ZefPtr<ZefObjectBase>* root)
{
    *root = ZefPtr<ZefObjectBase>();
    char magic[4] = {};
    uint32_t read = 0;
    // The stream must be able to seek: the four bytes are only peeked at, and the rewind lets the
    // chosen reader start from the beginning.
    if (stream == nullptr || ZefFailed(stream->Read(magic, 4, &read)) || read != 4 ||
        ZefFailed(stream->Seek(0, kZefSeekSet, nullptr))) {
        ZefReportErrorF("Land: '%s' is too short for an object file\n", what);
        return E_FAIL;
    }
    ZefPtr<ZefObjectBase> object;
    ZefResult r;
    if (std::memcmp(magic, "MOIK", 4) == 0) {
        // Only the binary reader gets a buffered stream in between; the XML reader takes the
        // stream directly.
        ZefPtr<XBufferedStream> buffered(static_cast<XBufferedStream*>(XBufferedStream::sClass.CreateInstance()));
        ZefPtr<XBinaryObjectIn> reader(static_cast<XBinaryObjectIn*>(XBinaryObjectIn::sClass.CreateInstance()));
        buffered->SetStream(stream);
        r = reader->SetStream(buffered.Get());
        if (ZefSucceeded(r))
            r = reader->ReadReference(object.Put(), nullptr);
    } else {
        ZefPtr<XXmlObjectIn> reader(static_cast<XXmlObjectIn*>(XXmlObjectIn::sClass.CreateInstance()));
        r = reader->SetStream(stream);
        if (ZefSucceeded(r))
            r = reader->ReadReference(object.Put(), nullptr);
    }
    // A read that succeeds but yields no object, or one without a class, fails too.
    // ReadLandscapeStream depends on this when it calls GetClass() without a check.
    if (ZefFailed(r) || !object || object->GetClass() == nullptr) {
        ZefReportErrorF("Land: '%s' is no readable object file\n", what);
        return E_FAIL;
    }
    *root = object;
    return S_OK;
}

ZefResult ReadLandscapeStream(XStream* stream, const char* what, ZefPtr<LandFrameStore>* root)
{
    *root = ZefPtr<LandFrameStore>();
    ZefPtr<ZefObjectBase> object;
    if (ZefFailed(ReadLandObjectStream(stream, what, &object)))
        return E_FAIL;
    // This test must come before the static_cast below, which checks nothing itself. Classes
    // derived from LandFrameStore pass.
    if (!object->GetClass()->IsDerivedFrom(&LandFrameStore::sClass)) {
        ZefReportErrorF("Land: the root of '%s' is no stored land frame\n", what);
        return E_FAIL;
    }
    *root = ZefPtr<LandFrameStore>(static_cast<LandFrameStore*>(object.Get()));
    return S_OK;
}

ZefResult LoadLandscapeFile(const char* path, ZefPtr<LandFrameStore>* root)
{
    *root = ZefPtr<LandFrameStore>();
    ZefPtr<XStream> file;
    if (ZefFailed(ZefOpenGivenPath(path, kLandLevelFileOpenRead, file.Put())) || !file) {
        ZefReportErrorF("Land: cannot open the level landscape '%s'\n", path);
        return E_FAIL;
    }
    return ReadLandscapeStream(file.Get(), path, root);
}

bool IsBareLandName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // Explicit ranges keep the test independent of the locale and shut out dots, slashes and
    // blanks.
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}
