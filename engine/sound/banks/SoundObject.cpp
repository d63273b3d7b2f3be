#include "engine/sound/banks/SoundObject.h"

#include "engine/sound/support/SoundMemory.h"

SoundObject::~SoundObject()
{
    SoundDelete(Params3D);
    SoundDelete(Params2D);
    SoundFree(EntryTable);
    SoundFree(Entries);
    SoundFree(Envelope);
    SoundFree(Name);
}
