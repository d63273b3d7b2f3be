/*
 * Finds out which OpenGL extensions the current context offers, fills the extension slots of the
 * driver's table and records the result as capability flags. ZefLoadOglExtensions asks for one
 * extension after another; each has to appear in the context's extension string and then have
 * every entry point of its loader row found. Only the functions that the renderer's table has a
 * slot for are stored, the others merely have to exist. The flags are gathered in a local struct
 * and published at the end, to be read through ZefOglCaps. A context must be current before
 * loading starts.
 */
#include "engine/render/gl/ZefOglExtensions.h"

#include "engine/platform/window/PlatWindow.h"
#include "engine/render/gl/XOglApi.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both writers, ZefLoadOglExtensions and ZefSetOglCaps, replace the whole struct; flags are not
// merged.
XOglCaps g_caps = {};

// An empty EntryPoints list stands for an extension with no functions to look up, such as one that
// only adds constants. Loading such a row succeeds at once, so the extension string alone decides
// about it.
struct LoaderRow
{
    const char* Name;
    std::vector<std::string> EntryPoints;
};

// Builds one name for each pair of count and type, with the types changing fastest. For
// "glMultiTexCoord", four counts, eight types and the tail "ARB" it gives 32 names, beginning with
// glMultiTexCoord1dARB and glMultiTexCoord1dvARB.
std::vector<std::string> Suffixed(const char* stem, const char* tail, std::initializer_list<const char*> counts,
                                  std::initializer_list<const char*> types)
{
    std::vector<std::string> names;
    for (const char* n : counts)
        for (const char* t : types)
            names.push_back(std::string(stem) + n + t + tail);
    return names;
}

// Takes the first list by value, so it can be extended without touching the caller's, and keeps
// the order: all of a, then all of b.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The loader table: each extension with its entry points, in loading order.
const std::vector<LoaderRow>& LoaderTable()
{
    // Built by the lambda on the first call and kept until the program ends, so the references
    // handed out stay valid.
    static const std::vector<LoaderRow> table = [] {
        std::vector<LoaderRow> rows;
        // Order matters within a row, because loading stops at the first missing name. The 32
        // glMultiTexCoord names come first, so if one of them is missing, glActiveTextureARB and
        // glClientActiveTextureARB are not reached and their slots are not filled by this row.
        rows.push_back({"GL_ARB_multitexture", Join(Suffixed("glMultiTexCoord", "ARB", {"1", "2", "3", "4"},
                                                             {"d", "dv", "f", "fv", "i", "iv", "s", "sv"}),
                                                    {"glActiveTextureARB", "glClientActiveTextureARB"})});
        rows.push_back({"GL_ARB_texture_border_clamp", {}});
        // Of these seven functions only glCompressedTexImage2DARB has a slot in the driver's
        // table, yet all seven must be found for the extension to count.
        rows.push_back({"GL_ARB_texture_compression",
                        {"glCompressedTexImage3DARB", "glCompressedTexImage2DARB", "glCompressedTexImage1DARB",
                         "glCompressedTexSubImage3DARB", "glCompressedTexSubImage2DARB", "glCompressedTexSubImage1DARB",
                         "glGetCompressedTexImageARB"}});
        rows.push_back({"GL_ARB_texture_cube_map", {}});
        rows.push_back({"GL_ARB_vertex_buffer_object",
                        {"glGenBuffersARB", "glDeleteBuffersARB", "glBindBufferARB", "glBufferDataARB"}});
        rows.push_back({"GL_ARB_transpose_matrix",
                        {"glLoadTransposeMatrixfARB", "glLoadTransposeMatrixdARB", "glMultTransposeMatrixfARB",
                         "glMultTransposeMatrixdARB"}});
        rows.push_back({"GL_EXT_abgr", {}});
        rows.push_back({"GL_EXT_bgra", {}});
        rows.push_back({"GL_EXT_blend_color", {"glBlendColorEXT"}});
        // This is the row that fills the BlendEquationEXT slot. The subtract row below names no
        // function, so its flag alone does not tell whether that slot is set.
        rows.push_back({"GL_EXT_blend_minmax", {"glBlendEquationEXT"}});
        rows.push_back({"GL_EXT_blend_subtract", {}});
        rows.push_back({"GL_EXT_compiled_vertex_array", {"glLockArraysEXT", "glUnlockArraysEXT"}});
        rows.push_back({"GL_EXT_draw_range_elements", {}});
        rows.push_back(
            {"GL_EXT_fog_coord",
             {"glFogCoorddEXT", "glFogCoorddvEXT", "glFogCoordfEXT", "glFogCoordfvEXT", "glFogCoordPointerEXT"}});
        rows.push_back({"GL_EXT_packed_pixels", {}});
        rows.push_back({"GL_EXT_paletted_texture",
                        {"glColorSubTableEXT", "glColorTableEXT", "glGetColorTableEXT", "glGetColorTableParameterfvEXT",
                         "glGetColorTableParameterivEXT"}});
        rows.push_back({"GL_EXT_point_parameters", {"glPointParameterfEXT", "glPointParameterfvEXT"}});
        rows.push_back({"GL_EXT_rescale_normal", {}});
        rows.push_back({"GL_EXT_secondary_color", Join(Suffixed("glSecondaryColor3", "EXT", {""},
                                                                {"b", "bv", "d", "dv", "f", "fv", "i", "iv", "s", "sv",
                                                                 "ub", "ubv", "ui", "uiv", "us", "usv"}),
                                                       {"glSecondaryColorPointerEXT"})});
        for (const char* name :
             {"GL_EXT_separate_specular_color", "GL_EXT_shared_texture_palette", "GL_EXT_stencil_wrap",
              "GL_EXT_texture_compression_s3tc", "GL_EXT_texture_env_add", "GL_EXT_texture_env_combine",
              "GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_lod_bias"})
            rows.push_back({name, {}});
        rows.push_back({"GL_EXT_texture_object",
                        {"glAreTexturesResidentEXT", "glBindTextureEXT", "glDeleteTexturesEXT", "glGenTexturesEXT",
                         "glIsTextureEXT", "glPrioritizeTexturesEXT"}});
        // The slot in the driver's table is named TexImage3D, which does not match this EXT name.
        // The function is therefore looked up as a check but not stored; ZefLoadOglExtensions
        // fills the slot separately.
        rows.push_back({"GL_EXT_texture3D", {"glTexImage3DEXT"}});
        rows.push_back(
            {"GL_EXT_vertex_array",
             {"glArrayElementEXT", "glColorPointerEXT", "glEdgeFlagPointerEXT", "glGetPointervEXT", "glIndexPointerEXT",
              "glNormalPointerEXT", "glTexCoordPointerEXT", "glVertexPointerEXT", "glDrawArraysEXT"}});
        rows.push_back(
            {"GL_EXT_vertex_weighting", {"glVertexWeightfEXT", "glVertexWeightfvEXT", "glVertexWeightPointerEXT"}});
        rows.push_back({"GL_NV_blend_square", {}});
        rows.push_back({"GL_NV_evaluators",
                        {"glMapControlPointsNV", "glMapParameterivNV", "glMapParameterfvNV", "glGetMapControlPointsNV",
                         "glGetMapParameterivNV", "glGetMapParameterfvNV", "glGetMapAttribParameterivNV",
                         "glGetMapAttribParameterfvNV", "glEvalMapsNV"}});
        rows.push_back({"GL_NV_fence",
                        {"glGenFencesNV", "glDeleteFencesNV", "glSetFenceNV", "glTestFenceNV", "glFinishFenceNV",
                         "glIsFenceNV", "glGetFenceivNV"}});
        rows.push_back({"GL_NV_fog_distance", {}});
        rows.push_back({"GL_NV_occlusion_query",
                        {"glGenOcclusionQueriesNV", "glDeleteOcclusionQueriesNV", "glIsOcclusionQueryNV",
                         "glBeginOcclusionQueryNV", "glEndOcclusionQueryNV", "glGetOcclusionQueryivNV",
                         "glGetOcclusionQueryuivNV"}});
        rows.push_back({"GL_NV_packed_depth_stencil", {}});
        rows.push_back(
            {"GL_NV_register_combiners",
             {"glCombinerParameterfvNV", "glCombinerParameterfNV", "glCombinerParameterivNV", "glCombinerParameteriNV",
              "glCombinerInputNV", "glCombinerOutputNV", "glFinalCombinerInputNV", "glGetCombinerInputParameterfvNV",
              "glGetCombinerInputParameterivNV", "glGetCombinerOutputParameterfvNV", "glGetCombinerOutputParameterivNV",
              "glGetFinalCombinerInputParameterfvNV", "glGetFinalCombinerInputParameterivNV"}});
        rows.push_back(
            {"GL_NV_register_combiners2", {"glCombinerStageParameterfvNV", "glGetCombinerStageParameterfvNV"}});
        for (const char* name : {"GL_NV_texgen_reflection", "GL_NV_texture_env_combine4", "GL_NV_texture_rectangle",
                                 "GL_NV_texture_shader"})
            rows.push_back({name, {}});
        rows.push_back(
            {"GL_NV_vertex_array_range",
             {"glFlushVertexArrayRangeNV", "glVertexArrayRangeNV", "wglAllocateMemoryNV", "wglFreeMemoryNV"}});
        // Reads from the innermost Join outwards: 25 names written out, 24 built for
        // glVertexAttrib (four counts, six types), one more, 12 built for glVertexAttribs (four
        // counts, three types) and a last one, 63 in all. None of them has a slot in the driver's
        // table, so this row only tests that they exist.
        rows.push_back({"GL_NV_vertex_program",
                        Join(Join(Join(Join({"glAreProgramsResidentNV",
                                             "glBindProgramNV",
                                             "glDeleteProgramsNV",
                                             "glExecuteProgramNV",
                                             "glGenProgramsNV",
                                             "glGetProgramParameterdvNV",
                                             "glGetProgramParameterfvNV",
                                             "glGetProgramivNV",
                                             "glGetProgramStringNV",
                                             "glGetTrackMatrixivNV",
                                             "glGetVertexAttribdvNV",
                                             "glGetVertexAttribfvNV",
                                             "glGetVertexAttribivNV",
                                             "glGetVertexAttribPointervNV",
                                             "glIsProgramNV",
                                             "glLoadProgramNV",
                                             "glProgramParameter4dNV",
                                             "glProgramParameter4dvNV",
                                             "glProgramParameter4fNV",
                                             "glProgramParameter4fvNV",
                                             "glProgramParameters4dvNV",
                                             "glProgramParameters4fvNV",
                                             "glRequestResidentProgramsNV",
                                             "glTrackMatrixNV",
                                             "glVertexAttribPointerNV"},
                                            Suffixed("glVertexAttrib", "NV", {"1", "2", "3", "4"},
                                                     {"d", "dv", "f", "fv", "s", "sv"})),
                                       {"glVertexAttrib4ubvNV"}),
                                  Suffixed("glVertexAttribs", "NV", {"1", "2", "3", "4"}, {"dv", "fv", "sv"})),
                             {"glVertexAttribs4ubvNV"})});
        for (const char* name :
             {"GL_SGIS_generate_mipmap", "GL_SGIS_texture_lod", "GL_SGIX_depth_texture", "GL_SGIX_shadow"})
            rows.push_back({name, {}});
        rows.push_back(
            {"GL_VERSION_1_2",
             {"glBlendColor", "glBlendEquation", "glDrawRangeElements", "glColorTable", "glColorTableParameterfv",
              "glColorTableParameteriv", "glCopyColorTable", "glGetColorTable", "glGetColorTableParameterfv",
              "glGetColorTableParameteriv", "glTexImage3D", "glTexSubImage3D", "glCopyTexSubImage3D"}});
        rows.push_back({"GL_WIN_swap_hint", {"glAddSwapHintRectWIN"}});
        rows.push_back({"WGL_ARB_pbuffer",
                        {"wglCreatePbufferARB", "wglGetPbufferDCARB", "wglReleasePbufferDCARB", "wglDestroyPbufferARB",
                         "wglQueryPbufferARB"}});
        rows.push_back({"WGL_ARB_pixel_format",
                        {"wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB"}});
        rows.push_back(
            {"WGL_ARB_render_texture", {"wglBindTexImageARB", "wglReleaseTexImageARB", "wglSetPbufferAttribARB"}});
        rows.push_back({"WGL_NV_render_texture_rectangle", {}});
        rows.push_back({"WGL_NV_render_depth_texture", {}});
        rows.push_back({"GL_NV_point_sprite", {"glPointParameteriNV", "glPointParameterivNV"}});
        return rows;
    }();
    return table;
}

// The entry points the renderer calls go to their slots of the driver table.
void StoreEntryPoint(const std::string& name, void* address)
{
    // Writes to the driver's table and not to the one in force, so a table set by ZefSetOglApi is
    // not changed by loading.
    XOglApi& api = ZefDriverOgl();
// Becomes one comparison per extension row. For ActiveTextureARB it compares the name with
// "glActiveTextureARB", casts the untyped address to that slot's exact function type, stores it
// and returns.
#define ZEF_OGL_STORE(ret, member, params, args)                                                                       \
    if (name == "gl" #member) {                                                                                        \
        api.member = reinterpret_cast<ret(APIENTRY*) params>(address);                                                 \
        return;                                                                                                        \
    }
    // A name that matches no row runs through all the comparisons and is dropped without an error,
    // which is the normal case for most of the loader table.
    ZEF_OGL_EXTENSION_FUNCTIONS(ZEF_OGL_STORE)
#undef ZEF_OGL_STORE
}

} // namespace

// Answers a reference to the shared struct, so a caller that keeps it sees the flags change at the
// next load.
const XOglCaps& ZefOglCaps()
{
    return g_caps;
}

void ZefSetOglCaps(const XOglCaps& caps)
{
    g_caps = caps;
}

// Looks for the name as a whole word in a list separated by spaces, because a plain substring
// search would take a longer name for a shorter one. Searching for "GL_EXT_texture" in
// "GL_EXT_texture3D GL_EXT_texture", the hit at offset 0 is followed by '3' and is passed over;
// the hit at offset 17 follows a space and ends at the terminator, so the answer is true.
bool ZefExtensionListHas(const char* list, const char* name)
{
    // An empty name has to be refused here: it would be found at every position with length 0, and
    // the loop would never move on. A name containing a space could match across two neighbouring
    // entries.
    if (list == nullptr || name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    // Going on behind the whole hit misses nothing: a valid match starts at the list's beginning
    // or after a space, and the name itself holds no space.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        // The test for the list's beginning must come first, as at[-1] would otherwise read before
        // the string.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

bool ZefIsOglExtensionSupported(const char* name)
{
    // The window system's own list (WGL/GLX) holds nothing this renderer uses on this platform:
    // off-screen targets are framebuffer objects of the core list.
    const GLubyte* list = ZefOgl().GetString(GL_EXTENSIONS);
    // glGetString answers null when it fails, for instance without a current context, and every
    // extension then counts as unsupported.
    return list != nullptr && ZefExtensionListHas(reinterpret_cast<const char*>(list), name);
}

// Looks up the row's functions without asking whether the context lists the extension;
// ZefHasOglExtension adds that check. A null name or one without a row answers false.
bool ZefLoadOglExtension(const char* name)
{
    if (name == nullptr)
        return false;
    for (const LoaderRow& row : LoaderTable()) {
        if (std::strcmp(row.Name, name) != 0)
            continue;
        for (const std::string& entry : row.EntryPoints) {
            void* address = PlatGlGetProcAddress(entry.c_str());
            // Functions stored before the missing one stay in the table. If glLockArraysEXT is
            // found and glUnlockArraysEXT is not, the answer is false although the LockArraysEXT
            // slot is set. A filled slot is therefore no proof of a usable extension; the flag is.
            if (address == nullptr)
                return false;
            StoreEntryPoint(entry, address);
        }
        // Also reached at once by a row without entry points.
        return true;
    }
    return false;
}

bool ZefHasOglExtension(const char* name)
{
    // The list is asked first, so an extension that the context does not name has none of its
    // row's functions looked up or stored.
    return ZefIsOglExtensionSupported(name) && ZefLoadOglExtension(name);
}

void ZefLoadOglExtensions()
{
    // Starts from fresh flags on each call, while slots filled by an earlier call keep their
    // addresses unless they are stored again. Until the assignment at the end, ZefOglCaps goes on
    // answering the previous flags.
    XOglCaps caps = {};
    caps.Pbuffer = ZefHasOglExtension("WGL_ARB_pbuffer");
    caps.PixelFormat = ZefHasOglExtension("WGL_ARB_pixel_format");
    caps.RenderTexture = ZefHasOglExtension("WGL_ARB_render_texture");
    caps.Multisample = ZefHasOglExtension("WGL_ARB_multisample");
    caps.Multisample = ZefHasOglExtension("GL_ARB_multisample");
    caps.Fence = ZefHasOglExtension("GL_NV_fence");
    caps.VertexArrayRange = ZefHasOglExtension("GL_NV_vertex_array_range");
    caps.PixelDataRange = ZefHasOglExtension("GL_NV_pixel_data_range");
    caps.StencilWrap = ZefHasOglExtension("GL_EXT_stencil_wrap");
    caps.TransposeMatrix = ZefHasOglExtension("GL_ARB_transpose_matrix");
    caps.CompiledVertexArray = ZefHasOglExtension("GL_EXT_compiled_vertex_array");
    caps.TextureFilterAnisotropic = ZefHasOglExtension("GL_EXT_texture_filter_anisotropic");
    caps.StencilWrap = ZefHasOglExtension("GL_EXT_stencil_wrap");
    caps.BlendMinMax = ZefHasOglExtension("GL_EXT_blend_minmax");
    caps.BlendSubtract = ZefHasOglExtension("GL_EXT_blend_subtract");
    caps.TextureCubeMap = ZefHasOglExtension("GL_ARB_texture_cube_map");
    caps.TextureCompression = ZefHasOglExtension("GL_ARB_texture_compression");
    caps.TextureCompressionS3tc = ZefHasOglExtension("GL_EXT_texture_compression_s3tc");
    // Follows the extension string and glTexImage3DEXT; the slot that the renderer calls for 3D
    // images is filled further down.
    caps.Texture3D = ZefHasOglExtension("GL_EXT_texture3D");
    caps.PalettedTexture = ZefHasOglExtension("GL_EXT_paletted_texture");
    caps.PointParameters = ZefHasOglExtension("GL_EXT_point_parameters");
    caps.FogCoord = ZefHasOglExtension("GL_EXT_fog_coord");
    caps.RegisterCombiners = ZefHasOglExtension("GL_NV_register_combiners");
    caps.OcclusionQuery = ZefHasOglExtension("GL_NV_occlusion_query");
    caps.TextureBorderClamp = ZefHasOglExtension("GL_ARB_texture_border_clamp");
    caps.VertexProgram = ZefHasOglExtension("GL_NV_vertex_program");
    // The row's four functions all have slots, so when this flag is set, GenBuffersARB,
    // DeleteBuffersARB, BindBufferARB and BufferDataARB are all filled.
    caps.VertexBufferObject = ZefHasOglExtension("GL_ARB_vertex_buffer_object");
    caps.Multitexture = ZefHasOglExtension("GL_ARB_multitexture");
    // 3D images need glTexImage3D, which only the 1.2 row names, and that row also asks for the
    // imaging subset that core contexts need not offer: the one entry point is loaded alone.
    if (void* address = PlatGlGetProcAddress("glTexImage3D"))
        StoreEntryPoint("glTexImage3D", address);
    // Framebuffer objects are core entry points of every context this renderer makes.
    caps.FramebufferObject = true;
    // These nine are looked up directly, without asking the extension string, and all of them are
    // needed for the flag.
    for (const char* name : {"glGenFramebuffers", "glDeleteFramebuffers", "glBindFramebuffer",
                             "glCheckFramebufferStatus", "glGenRenderbuffers", "glDeleteRenderbuffers",
                             "glBindRenderbuffer", "glRenderbufferStorage", "glFramebufferRenderbuffer"}) {
        void* address = PlatGlGetProcAddress(name);
        // Once false, the flag stays false. If the fifth name is missing, the remaining four are
        // still looked up and stored, but framebuffer objects count as unavailable.
        caps.FramebufferObject = caps.FramebufferObject && address != nullptr;
        if (address != nullptr)
            StoreEntryPoint(name, address);
    }
    // Publishes all the flags in one assignment, after the slots they speak of have been filled.
    g_caps = caps;
}
