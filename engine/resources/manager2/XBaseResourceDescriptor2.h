#pragma once
// XBaseResourceDescriptor2: the common part of the second resource manager's records, as a
// bundle file stores them: the name, the default scene, and the load and instance functions as
// indexes into the bundle's name lists (the manager turns them into its own numbers when the
// bundle loads; 255 is none). The bundle slot and the live instance count are transient.
// Each kind creates its instances into the manager's scenes.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

class XGraphicalInstance2;

class XBaseResourceDescriptor2 : public XContainer
{
    ZEF_DECLARE_CLASS(XBaseResourceDescriptor2, XContainer, "{31BD00F6-F3CE-4588-8126-D1DFD58ACD22}")
public:
    static constexpr uint8_t kNoFunction = 255;
    static constexpr uint8_t kDefaultScene = 255;

    // *holder gets the new instance with one reference; scene 255 is the record's default scene.
    // E_NOTIMPL for kinds that create nothing.
    virtual ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene);
    // Destroys the instance (its last reference went); the count falls by one.
    virtual ZefResult ReleaseInstance(XGraphicalInstance2* instance);

    XString m_Name;
    uint8_t m_DefaultSceneIndex = 0;
    uint8_t m_LoadFuncIndex = kNoFunction;
    uint8_t m_InstanceFuncIndex = kNoFunction;
    uint8_t m_BankIndex = 0;
    uint16_t m_InstanceCount = 0;

protected:
    // Counts a new instance, refusing (E_FAIL, logged) the one that would overflow the count.
    ZefResult CountInstance();
    // The scene an instance asked for: 255 means the default; E_INVALIDARG past the last scene.
    ZefResult ResolveScene(uint8_t* scene) const;
    // Hands a made instance to the holder once it initialised, else destroys it.
    ZefResult Finish(XGraphicalInstance2* made, ZefResult initialised, XGraphicalInstance2** holder);
    // Makes an instance of the kind in the scene asked for (see ResolveScene), counted and
    // initialised, into the holder: the whole of a kind's CreateInstance.
    template <class Instance> ZefResult MakeInstance(XGraphicalInstance2** holder, uint8_t scene)
    {
        if (holder == nullptr)
            return E_POINTER;
        *holder = nullptr;
        ZefResult r = ResolveScene(&scene);
        if (ZefSucceeded(r))
            r = CountInstance();
        if (ZefFailed(r))
            return r;
        auto* made = new Instance();
        return Finish(made, made->Init(this, scene), holder);
    }
};

// Kinds without instances of their own or with a plain one.
class XNullDescriptor2 : public XBaseResourceDescriptor2
{
    ZEF_DECLARE_CLASS(XNullDescriptor2, XBaseResourceDescriptor2, "{1E6861E1-09CD-48A4-84BE-DECCCD6CB6D0}")
public:
    // A plain instance whose root hangs in no scene.
    ZefResult CreateInstance(XGraphicalInstance2** holder, uint8_t scene) override;
};
