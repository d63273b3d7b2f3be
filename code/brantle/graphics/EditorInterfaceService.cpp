/*
 * Keeps a land world running for an external editor that connects to a local port. The initialise
 * message sets the theme, builds the world out of child tasks and only then starts listening. Each
 * update passes the editor's requests to m_Session and sends its answers back. The other methods
 * change or query that world: land frames, heightmap, water, theme, movies and particles. The
 * stored child ids double as state, kNoTask meaning that the child is not there, so they have to
 * be cleared whenever a child is removed.
 */
#include "code/brantle/graphics/EditorInterfaceService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/EditorStartupLoads.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "code/brantle/graphics/SkyBoxEntity.h"
#include "code/brantle/graphics/WaterPlaneGraphicEntity.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandMaterialFile.h"
#include "code/brantle/land/LandThemeNames.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/KernelSettings.h"
#include "engine/kernel/debug/DebugEndpoint.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix3.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(EditorInterfaceService, Service)

namespace {

// Reshadowing flushes the land's rebuilds in passes of this budget, at most this many passes.
constexpr uint32_t kReshadowBudget = 50;
constexpr uint32_t kReshadowPasses = 100000;

XVector3 EditorVector(const std::array<float, 3>& v)
{
    return XVector3{v[0], v[1], v[2]};
}

// A texture mapping: M = identity rotated about X, Y then Z; the axes are the scaled rows 0 and 1
// of M, the offset the origin seen along columns 0 and 1.
void MapTexture(const EditorTextureMapping& mapping, XVector3* xAxis, XVector3* yAxis, ZnVector2f* offset)
{
    // The order of the rotations matters. With zero angles, scales 2 and 3 and origin (5, 6, 7),
    // the axes come out as (2, 0, 0) and (0, 3, 0) and the offset as (5, 6): the scales do not
    // touch the offset.
    XMatrix3 m = XMatrix3::Identity;
    m.PostRotateX(mapping.Angles[0]);
    m.PostRotateY(mapping.Angles[1]);
    m.PostRotateZ(mapping.Angles[2]);
    *xAxis = XVector3{m.m[0][0], m.m[0][1], m.m[0][2]} * mapping.Scales[0];
    *yAxis = XVector3{m.m[1][0], m.m[1][1], m.m[1][2]} * mapping.Scales[1];
    const std::array<float, 3>& o = mapping.Origin;
    offset->x = m.m[0][0] * o[0] + m.m[1][0] * o[1] + m.m[2][0] * o[2];
    offset->y = m.m[0][1] * o[0] + m.m[1][1] * o[1] + m.m[2][1] * o[2];
}

// Copies the editor's frame into a new store for the landscape to build from. The result is null
// when the store cannot be created, which ReplaceFrame checks.
ZefPtr<LandFrameStore> MakeStore(const EditorLandFrame& frame)
{
    ZefPtr<LandFrameStore> store(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    if (!store)
        return store;
    store->m_Name = frame.Name.c_str();
    store->XNode::m_Name = frame.Name.c_str();
    store->m_XSize = frame.XSize;
    store->m_YSize = frame.YSize;
    store->m_ZSize = frame.ZSize;
    store->m_Visible = frame.Visible;
    // The editor packs the tint in one word with the last component in the top byte: 0x80FF4020
    // becomes {0xFF, 0x40, 0x20, 0x80}.
    store->m_Tint =
        Color4ub{uint8_t(frame.Tint >> 16), uint8_t(frame.Tint >> 8), uint8_t(frame.Tint), uint8_t(frame.Tint >> 24)};
    store->m_EdgeCrinkle = frame.EdgeCrinkle;
    store->m_EdgeFalloff = frame.EdgeFalloff;
    store->m_PeturbCliffs = frame.PerturbCliffs;
    store->m_SmoothShading = frame.SmoothShading;
    store->m_Position = EditorVector(frame.Position);
    store->m_Scale = EditorVector(frame.Scale);
    store->m_Orientation = EditorVector(frame.Orientation);
    uint32_t* voxels = store->m_Voxels.Edit(uint32_t(frame.Colours.size()));
    for (size_t i = 0; i < frame.Colours.size(); ++i)
        voxels[i] = frame.Colours[i];
    float* heights = store->m_HeightMap.Edit(uint32_t(frame.Grid.size()));
    for (size_t i = 0; i < frame.Grid.size(); ++i)
        heights[i] = float(frame.Grid[i]);
    // The two pair tables hold 32 entries; a frame taller than that has no offsets above them.
    const uint32_t edges = uint32_t(frame.YSize) + 1;
    // PairRuns is four runs of 32 values: the x and y of the first table, then those of the
    // second. Edge 5 takes entries 5 and 37 for the first and 69 and 101 for the second. A frame
    // with a YSize of 40 has 41 edges, and edges 32 to 40 get zeros.
    ZnVector2f* first = store->m_EdgeOffset1.Edit(edges);
    ZnVector2f* second = store->m_EdgeOffset2.Edit(edges);
    for (uint32_t i = 0; i < edges; ++i) {
        const bool stored = i < 32;
        first[i] = {stored ? float(frame.PairRuns[i]) : 0.0f, stored ? float(frame.PairRuns[32 + i]) : 0.0f};
        second[i] = {stored ? float(frame.PairRuns[64 + i]) : 0.0f, stored ? float(frame.PairRuns[96 + i]) : 0.0f};
    }
    MapTexture(frame.Floor, &store->m_FloorTexXVec, &store->m_FloorTexYVec, &store->m_FloorTexOffset);
    MapTexture(frame.Wall, &store->m_WallTexXVec, &store->m_WallTexYVec, &store->m_WallTexOffset);
    return store;
}

// The editor runs outside the flow's phases, which load the graphical sections a game needs: the
// sections of the resources named are loaded here.
void LoadSectionOf(const char* resource)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found =
        resources != nullptr && resource != nullptr ? resources->FindResource(resource) : nullptr;
    bool loaded = false;
    // An unknown resource or a failed query is passed over silently, and a section already loaded
    // is not loaded again. That lets the callers name the same resources on each theme change or
    // rebuild.
    if (found == nullptr || ZefFailed(resources->IsSectionLoaded(found->GetSectionId(), &loaded)) || loaded)
        return;
    if (ZefFailed(resources->LoadSection(found->GetSectionId())))
        *ZefGetLog() << "Editor interface: the section of " << resource << " did not load\n";
}

void LoadSectionOfValue(const char* dataName, const char* suffix = "")
{
    const char* value = nullptr;
    // An empty value is skipped before the suffix is added, otherwise "_S" alone would be looked
    // up as a resource.
    if (ZefSucceeded(ZNGetDataString(dataName, &value)) && value != nullptr && value[0] != '\0')
        LoadSectionOf((std::string(value) + suffix).c_str());
}

// What the editor's world draws: the water, the theme's sky and light gradients, the land's materials.
void LoadWorldSections(const std::string& materialFile)
{
    LoadSectionOf("WaterPlane");
    // These names are read from data values at the time of the call, so a theme change must have
    // gone through SetUpThemeAndTimeOfDay first, or the sections of the old theme are loaded.
    LoadSectionOfValue("Land.SkyBoxResource");
    LoadSectionOfValue("Land.LightGradientResource");
    LoadSectionOfValue("Land.LightGradientResource", "_S");
    LandMaterialTable table;
    // Without a readable material file the water, sky and gradient sections above stay loaded and
    // no material section is added.
    if (ZefFailed(LoadMaterialFile(materialFile.c_str(), table)))
        return;
    for (const LandMaterialRow& row : table)
        for (const std::string& name : row)
            if (!name.empty())
                LoadSectionOf(name.c_str());
}

void PostEffectMessage(const char* name, int32_t effect)
{
    // A message name that is not registered is logged and not reported to the caller, so
    // ParticleCommand answers true for it all the same.
    MessageNameHandle handle(name);
    if (!ZNBroadcastMessage<IntMessage>(handle, effect))
        *ZefGetLog() << "Editor interface: " << name << " is not registered\n";
}

} // namespace

EditorInterfaceService::EditorInterfaceService() = default;

EditorInterfaceService::~EditorInterfaceService()
{
    // Covers a service destroyed without having had its clean-up message, which also stops the
    // server.
    m_Server.Stop();
}

TaskId EditorInterfaceService::CreateChild(const char* className)
{
    // The children hang under this service's own task, which is what lets ParticleCommand clear
    // the whole world with one RemoveChildTasks call.
    return ZNCreateTaskByClassName(className, GetTaskId(), "EditorInterfaceService");
}

// Takes the id by pointer so that it is cleared with the removal, even without a task manager. A
// second call then does nothing, and callers can test the id to see whether the child is there.
void EditorInterfaceService::RemoveChild(TaskId* id)
{
    if (*id != kNoTask)
        if (TaskManager* tasks = ZefGetTaskManager())
            tasks->RemoveTask(*id);
    *id = kNoTask;
}

ZefResult EditorInterfaceService::HandleMessage(TaskMessage* message)
{
    // The editor's world is built and changed as logic code builds a game's.
    const TaskLogicContextScope logic(true);
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it fails, no world is built and no port is opened.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The server stops before the base class cleans up, so no request can reach a world that
        // is being taken down.
        m_Server.Stop();
        ReleaseInstance();
        return Service::HandleMessage(message);
    }
    // The movie's own end message, registered in Initialise, takes down what PlayMovie created.
    if (ZNIsInterestMessage(message, m_MovieEnded)) {
        EndMovie();
        return Service::HandleMessage(message);
    }
    return Service::HandleMessage(message);
}

// The order matters: the theme values feed SetUpThemeAndTimeOfDay, and BuildWorld loads the
// sections the resulting values name.
void EditorInterfaceService::Initialise()
{
    (void)ZNLoadEditorSounds(); // with sound off the editor runs silent
    (void)ZNSetDataString("Land.Theme", "CAMELOT");
    (void)ZNSetDataString("Land.TimeOfDay", "NIGHT");
    SetUpThemeAndTimeOfDay();
    (void)CreateChild("ZNSceneManagerService");
    BuildWorld();
    (void)ZNLoadEditorParticleData(); // without it every effect the editor names is unknown, and logged
    (void)ZNRegisterInterest(this, "EFMV.Terminated", &m_MovieEnded);
    // Listening comes last, so that the first request finds a finished world.
    StartListening();
}

void EditorInterfaceService::BuildWorld()
{
    // The sections are loaded before the children that draw with them are made. A child that could
    // not be created is simply missed out by the null checks below.
    LoadWorldSections(m_MaterialFile);
    (void)CreateChild("LandscapeLogicEntity");
    (void)CreateChild("LandscapeGraphicEntity");
    if (LandscapeGraphicEntity* graphic = LandscapeGraphicEntity::GetLive())
        (void)graphic->LoadMaterials(m_MaterialFile.c_str());
    if (LandscapeLogicEntity* landscape = GetLandscape())
        landscape->InitialiseEmptyLand();
    // Ids are kept for the water, heightmap and sky box because other methods remove these one at
    // a time; the rest stay until the whole world goes.
    m_Water = CreateChild("WaterPlaneGraphicEntity");
    m_Heightmap = CreateChild("HeightmapLogicEntity");
    (void)CreateChild("ParticleHandlerService");
    m_SkyBox = CreateChild("SkyBoxEntity");
    (void)CreateChild("ZNGribManagerService");
    (void)CreateChild("GribScenePlayerService");
    (void)CreateChild("DebugService");
    // The land is now empty, so what the session remembers of an earlier world no longer applies.
    m_Session.ForgetWorld();
}

void EditorInterfaceService::StartListening()
{
    // Bound to 127.0.0.1 whatever an address setting says: the editor drives the whole program.
    uint16_t port = uint16_t(KernelSetting("ZN.Editor.Port", kDefaultPort));
    const AppData* data = GetAppData();
    if (data != nullptr && !data->EditorPort.IsEmpty()) {
        uint32_t address = 0;
        // A port text that cannot be parsed leaves the interface closed; it does not fall back to
        // the port from the kernel setting.
        if (!ZefDebugServerEndpoint("ZN.Editor", data->EditorPort.c_str(), &address, &port))
            return;
    }
    if (m_Server.Listen(port, "Editor interface"))
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Editor interface listening on 127.0.0.1:" << uint32_t(m_Server.GetPort()) << "\n";
}

int32_t EditorInterfaceService::Update(uint32_t)
{
    if (WaterPlaneGraphicEntity* water = WaterPlaneGraphicEntity::GetLive())
        water->UpdateSurface();
    ServeEditor();
    // Comes after the requests, so that it works on what this update's requests left behind.
    m_Session.TakeOutHidden();
    return kUpdateMs;
}

void EditorInterfaceService::ServeEditor()
{
    m_Server.Serve(
        [this](const uint8_t* body, uint32_t length) {
            // Requests run from Update, outside the scope HandleMessage opens, so world changes
            // made here need a logic scope of their own.
            const TaskLogicContextScope logic(true);
            // A new editor starts with the handshake again.
            if (m_Server.GetClientSerial() != m_EditorSerial) {
                // Comparing serials instead of a connected flag also catches an editor that left
                // and was replaced between two updates.
                m_EditorSerial = m_Server.GetClientSerial();
                m_Session.Restart();
            }
            const EditorSession::Outcome out = m_Session.Handle(body, length);
            if (out.Drop)
                m_Server.Drop(out.Answer.data(), uint32_t(out.Answer.size()));
            else
                m_Server.Send(out.Answer.data(), uint32_t(out.Answer.size()));
        },
        [](const std::string& why) { return EditorAnswer::Error(why).GetBody(); });
    // Logged on a change only. When one editor replaces another between two updates, HasClient is
    // true both times and nothing is logged, though the serial above still restarts the session.
    if (m_Server.HasClient() != m_EditorConnected) {
        m_EditorConnected = m_Server.HasClient();
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << (m_EditorConnected ? "Editor interface: an editor connected\n" : "Editor interface: the editor left\n");
    }
}

void EditorInterfaceService::ForgetFrameVersion(uint32_t frameIndex)
{
    m_Session.Invalidate(frameIndex);
}

int32_t EditorInterfaceService::ReplaceFrame(const EditorLandFrame& frame, uint16_t index, uint32_t base)
{
    LandscapeLogicEntity* landscape = GetLandscape();
    ZefPtr<LandFrameStore> store = MakeStore(frame);
    // The answer 0 stands for a failure here as well as for a frame that was replaced while no
    // mesh builder was there to count.
    if (landscape == nullptr || !store)
        return 0;
    LandscapeGraphicEntity* graphic = LandscapeGraphicEntity::GetLive();
    LandSceneMeshBuilder* builder = graphic != nullptr ? graphic->GetBuilder() : nullptr;
    // Reset right before the replacement, so that the count read afterwards is this frame's and
    // not a running total.
    if (builder != nullptr)
        builder->ResetPolygonCount();
    XMatrix43 parent;
    // Parent is twelve floats: the rotation row by row in 0 to 8, then the translation in 9 to 11.
    // Entry 5, for example, is row 1, column 2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            parent.R.m[r][c] = frame.Parent[size_t(3 * r + c)];
    parent.T = XVector3{frame.Parent[9], frame.Parent[10], frame.Parent[11]};
    landscape->ReplaceLandFrame(*store, parent, LandFrameIndex(index), base);
    return builder != nullptr ? int32_t(builder->GetPolygonCount()) : 0;
}

void EditorInterfaceService::TakeOutFrame(uint16_t index)
{
    LandscapeLogicEntity* landscape = GetLandscape();
    LandFramePseudoEntity* frame = GetLandFrame(LandFrameIndex(index));
    // A slot whose frame was never built has nothing in the world.
    if (landscape != nullptr && frame != nullptr && frame->IsActive())
        landscape->RemoveLandFrame(LandFrameIndex(index));
}

bool EditorInterfaceService::SetHeightmap(const std::vector<float>& heights, int32_t size)
{
    HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity();
    // The map must be square and complete, since the calls below get a bare pointer. A size below
    // 1 is refused before the casts, where a negative one would wrap to a huge number.
    if (heightmap == nullptr || size < 1 || heights.size() != size_t(size) * size_t(size))
        return false;
    // A map with the game's own column count is taken sample for sample, with the blend values all
    // zero. Another size is resampled over the heightmap's full area.
    if (size == kHeightmapColumns) {
        const std::vector<uint8_t> blend(size_t(kHeightmapSamples), 0);
        heightmap->ImportHeights(heights.data(), blend.data());
    } else {
        heightmap->ResampleFrom(heights.data(), uint32_t(size), uint32_t(size), kHeightmapMinimum, kHeightmapMaximum,
                                true);
    }
    heightmap->RebuildGraphics();
    return true;
}

bool EditorInterfaceService::GetHeightmapBounds(HeightmapBounds* bounds)
{
    // The heightmap can be gone while the editor is connected: particle commands 6, 7 and 8 remove
    // it.
    if (GetHeightmapLogicEntity() == nullptr)
        return false;
    bounds->Corner = {kHeightmapMinimum.x, kHeightmapMinimum.y, kHeightmapMinimum.z};
    bounds->Extent = {kHeightmapExtent.x, kHeightmapExtent.y, kHeightmapExtent.z};
    bounds->Columns = kHeightmapColumns;
    bounds->Rows = kHeightmapRows;
    return true;
}

bool EditorInterfaceService::SurroundLand(std::vector<float>* heights)
{
    HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity();
    if (heightmap == nullptr)
        return false;
    // The land raises the heightmap first and the heights are read back afterwards, so the editor
    // receives the map as it now stands. Without a heightmap its vector is left untouched.
    heightmap->RaiseUnderLand(4, 10);
    heightmap->RebuildGraphics();
    heights->resize(size_t(kHeightmapSamples));
    for (int32_t row = 0; row < kHeightmapRows; ++row)
        for (int32_t column = 0; column < kHeightmapColumns; ++column)
            (*heights)[size_t(row) * kHeightmapColumns + size_t(column)] =
                heightmap->GetHeight(uint32_t(column), uint32_t(row));
    return true;
}

EditorWorld::CollisionResult EditorInterfaceService::Collide(const std::array<float, 3>& start,
                                                             const std::array<float, 3>& velocity, int32_t steps)
{
    // With no acceleration the path is a straight line of the given number of steps. The result
    // lies in the shared land query and is copied out before another sweep can overwrite it.
    TrajectorySweep(EditorVector(start), EditorVector(velocity), XVector3{0, 0, 0}, uint32_t(steps), false, 0, 0);
    const LandCollisionQuery& q = GetLandCollisionQuery();
    CollisionResult r;
    r.Word = uint16_t(q.HitFrame);
    // The comparison is strict: for 10 steps a contact at step 9 is a hit, and a HitStep of 10 or
    // more is not. The frame and voxel values are copied either way, so they say something only
    // together with Hit.
    r.Hit = q.HitStep < uint32_t(steps);
    r.Bytes = {q.HitVoxelX, q.HitVoxelY, q.HitVoxelZ};
    return r;
}

bool EditorInterfaceService::SetThemeAndTime(const std::string& theme, const std::string& time)
{
    // The data values take any text; a theme or time of day the game has no land for is refused.
    if (!IsLandName(kLandThemeNames, theme) || !IsLandName(kLandTimesOfDay, time))
        return false;
    // Names the banks refuse leave the theme as it is.
    if (ZefFailed(ZNSetDataString("Land.Theme", theme.c_str())) ||
        ZefFailed(ZNSetDataString("Land.TimeOfDay", time.c_str())))
        return false;
    // Remembered because RemoveChild clears the id, and water the editor has hidden must not come
    // back with a theme change.
    const bool hadWater = m_Water != kNoTask;
    RemoveChild(&m_Water);
    RemoveChild(&m_SkyBox);
    // The new theme's values have to be in place before its sections are loaded, and both before
    // the lighting is applied and the water and sky are made again.
    SetUpThemeAndTimeOfDay();
    LoadWorldSections(m_MaterialFile);
    if (LandscapeGraphicEntity* graphic = LandscapeGraphicEntity::GetLive())
        graphic->ApplyLandLighting();
    if (hadWater)
        m_Water = CreateChild("WaterPlaneGraphicEntity");
    m_SkyBox = CreateChild("SkyBoxEntity");
    // Every heightmap cell, (0, 0) to (99, 99), relit for the new light.
    ZNSetLandRegionDirty(0u | 0u << 8 | 99u << 16 | 99u << 24);
    return true;
}

void EditorInterfaceService::ShowWater(bool shown)
{
    // The id tells whether the water is there, so showing it twice does not create a second plane
    // and hiding it twice does nothing.
    if (shown && m_Water == kNoTask)
        m_Water = CreateChild("WaterPlaneGraphicEntity");
    else if (!shown)
        RemoveChild(&m_Water);
}

void EditorInterfaceService::EnableLighting(bool on)
{
    // The flag is kept in the landscape state, so the choice is stored even while there is no
    // graphic entity to apply it to.
    GetLandscapeState().EditorLightingOff = !on;
    if (LandscapeGraphicEntity* graphic = LandscapeGraphicEntity::GetLive())
        graphic->ApplyLandLighting();
}

void EditorInterfaceService::ReshadowEverything()
{
    LandMeshBuilder* builder = GetLandMeshBuilder();
    // The work is done in the loop's condition, which ends it once FlushRebuilds returns false.
    // The pass limit keeps a queue that never empties from hanging the editor; it allows 100000
    // passes of 50, a budget of 5,000,000.
    for (uint32_t pass = 0;
         builder != nullptr && pass < kReshadowPasses && builder->FlushRebuilds(true, kReshadowBudget); ++pass) {
    }
}

void EditorInterfaceService::UpdateCamera()
{
    // Water and sky are brought up to date at once instead of waiting for their next update. The
    // sky needs the task clock, so it is left out without a task manager.
    if (WaterPlaneGraphicEntity* water = WaterPlaneGraphicEntity::GetLive())
        water->UpdateSurface();
    if (SkyBoxEntity* sky = SkyBoxEntity::GetLive())
        if (TaskManager* tasks = ZefGetTaskManager())
            (void)sky->Update(tasks->GetCurrentTime());
}

void EditorInterfaceService::SetInGameView(bool inGame)
{
    // The land has no view flag of its own: the water takes the in-game look, the stand-in
    // decorations show only in the editor's view.
    if (WaterPlaneGraphicEntity* water = WaterPlaneGraphicEntity::GetLive())
        water->SetInGame(inGame);
    if (LandscapeLogicEntity* landscape = GetLandscape())
        landscape->SetDetailsVisible(!inGame);
}

bool EditorInterfaceService::RebuildWorld(const std::string& materialFile)
{
    // An empty name means the material file in use. A new name is kept even if loading it fails
    // below.
    if (!materialFile.empty())
        m_MaterialFile = materialFile;
    // The landscape and its graphics are kept and reset rather than made again: removed tasks go
    // only at the end of the pass, and the land's state is one for the whole program.
    LoadWorldSections(m_MaterialFile);
    LandscapeGraphicEntity* graphic = LandscapeGraphicEntity::GetLive();
    // This return comes before the land and heightmap are emptied, so a failed material load
    // leaves them standing.
    if (graphic == nullptr || ZefFailed(graphic->LoadMaterials(m_MaterialFile.c_str())))
        return false;
    if (LandscapeLogicEntity* landscape = GetLandscape())
        landscape->InitialiseEmptyLand();
    if (HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity()) {
        heightmap->ClearHeights();
        heightmap->RebuildGraphics();
    }
    return true;
}

bool EditorInterfaceService::TestRandomLand()
{
    LandscapeLogicEntity* landscape = GetLandscape();
    if (landscape == nullptr)
        return false;
    ZefPtr<LandFrameStore> root;
    // Attach takes over the generated root without adding a reference; the pointer releases it at
    // the end.
    root.Attach(GenerateThemeLand("CAMELOT", 1));
    // The old land goes even when the generator returned nothing. The answer is then false and the
    // land stays empty.
    landscape->ClearLand();
    if (root)
        (void)landscape->BuildLand(root.Get(), true, nullptr, 0);
    FinishRandomLand();
    return bool(root);
}

bool EditorInterfaceService::PlayMovie(const std::string& name, bool noCameraManager)
{
    // One movie at a time: the task list stays filled until EndMovie empties it. The name is set
    // before the movie entity is created below.
    if (!m_MovieTasks.empty() || ZefFailed(ZNSetDataString("EFMV.MovieName", name.c_str())))
        return false;
    static const char* const kMovieServices[] = {"GameLogicService",         "CameraManagerService", "HudService",
                                                 "GraphicalSpawningService", "FrontEndService",      "PopUpService",
                                                 "EFMVMovieLogicEntity"};
    // The movie entity is last in the list, so the services are created before it. One that cannot
    // be created is left out without failing the call.
    for (const char* service : kMovieServices) {
        if (noCameraManager && std::strcmp(service, "CameraManagerService") == 0)
            continue;
        const TaskId id = CreateChild(service);
        if (id != kNoTask)
            m_MovieTasks.push_back(id);
    }
    if (LandscapeLogicEntity* landscape = GetLandscape())
        landscape->SetDetailsVisible(false);
    return true;
}

void EditorInterfaceService::EndMovie()
{
    // Taken by reference so that RemoveChild clears the stored ids. Without a movie the loop does
    // nothing, but the details and water level below are still reset.
    for (TaskId& id : m_MovieTasks)
        RemoveChild(&id);
    m_MovieTasks.clear();
    if (LandscapeLogicEntity* landscape = GetLandscape())
        landscape->SetDetailsVisible(true);
    (void)ZNSetDataFloat("Water.Level", 0.0f);
}

bool EditorInterfaceService::ParticleCommand(int32_t command, const std::array<float, 3>& position,
                                             const std::string& effect, int32_t effectId, int32_t effectValue,
                                             int32_t* out)
{
    *out = 0;
    // May be null; only commands 4 and 5 look at it, and they then answer false.
    ParticleHandlerService* particles = ParticleHandlerService::Get();
    switch (command) {
    case 0: {
        // The new effect's id goes back through out, with 0 meaning that it was not created.
        const XVector3 at = EditorVector(position);
        *out = CreateParticleEffect(&at, effect.c_str(), uint32_t(effectValue), 0.0f, 0);
        return *out != 0;
    }
    case 1:
        PostEffectMessage("Particle.ResumeGraphicalEmitter", effectId);
        return true;
    case 2:
        PostEffectMessage("Particle.SspndGraphicalEmitter", effectId);
        return true;
    case 3:
        PostEffectMessage("Particle.DelGraphicalEmitter", effectId);
        return true;
    case 4:
        // Falls through on purpose: the immediate delete also reports the burst count. Without a
        // handler it answers false although the message has been sent.
        PostEffectMessage("Particle.DelGraphicalEmitterImm", effectId);
        [[fallthrough]];
    case 5:
        // The handler's status: the effects started in its current burst.
        *out = particles != nullptr ? int32_t(particles->GetBurstCount()) : 0;
        return particles != nullptr;
    case 6:
    case 7: {
        // The heightmap goes before the particle editor's map is imported, and it stays gone even
        // if the import fails.
        RemoveChild(&m_Heightmap);
        LandscapeLogicEntity* landscape = GetLandscape();
        return landscape != nullptr &&
               ZefSucceeded(landscape->Import(command == 6 ? "Maps/ParticleEditor.xan" : "Maps/ParticleEditor2.xan"));
    }
    case 8:
        if (TaskManager* tasks = ZefGetTaskManager()) {
            // Only the particle editor's own services stay.
            tasks->RemoveChildTasks(GetTaskId());
            // These children went with the others, so their ids must be forgotten. Otherwise
            // ShowWater would take the water for present, and PlayMovie would refuse a new movie.
            m_Water = m_SkyBox = m_Heightmap = kNoTask;
            m_MovieTasks.clear();
            (void)CreateChild("ParticleHandlerService");
            (void)CreateChild("DebugService");
        }
        return true;
    default:
        return false;
    }
}

bool EditorInterfaceService::ExportMesh(const std::string& path)
{
    LandscapeLogicEntity* landscape = GetLandscape();
    // False covers both a missing landscape and a failed export.
    return landscape != nullptr && ZefSucceeded(landscape->ExportLandscape(path.c_str()));
}
