#pragma once
// OpenGL extensions: which of the newer features the driver offers, and their entry points. The
// first time a context is made current, ZefLoadOglExtensions asks the driver about each feature
// the renderer may use, loads its entry points into the driver table (XOglApi.h) and records one
// program-wide flag per feature. A later context overwrites the flags with its own answers.
#include <cstdint>

struct XOglCaps
{
    bool Pbuffer;
    bool PixelFormat;
    bool RenderTexture;
    bool Multisample;
    bool Fence;
    bool VertexArrayRange;
    bool PixelDataRange;
    bool StencilWrap;
    bool TransposeMatrix;
    bool CompiledVertexArray;
    bool TextureFilterAnisotropic;
    bool BlendMinMax;
    bool BlendSubtract;
    bool TextureCubeMap;
    bool TextureCompression;
    bool TextureCompressionS3tc;
    bool Texture3D;
    bool PalettedTexture;
    bool PointParameters;
    bool FogCoord;
    bool RegisterCombiners;
    bool OcclusionQuery;
    bool TextureBorderClamp;
    bool VertexProgram;
    bool Multitexture;
    // Off-screen targets: framebuffer objects (in place of pbuffers).
    bool FramebufferObject;
    // Vertex and index data kept by the driver in buffer objects.
    bool VertexBufferObject;
};

// The flags of the last set-up (all false before the first).
const XOglCaps& ZefOglCaps();
// Test seam: replaces the flags (a context's set-up replaces them again).
void ZefSetOglCaps(const XOglCaps& caps);

// Whole-word search of a blank-separated extension list: "GL_EXT_texture" is not found in a
// list holding only "GL_EXT_texture3D". A name that is empty or holds a blank is never found.
bool ZefExtensionListHas(const char* list, const char* name);
// The current context's driver offers the extension.
bool ZefIsOglExtensionSupported(const char* name);
// Loads the entry points of one extension of the loader table; false when one is missing or the
// name is not in the table. An extension without entry points answers true.
bool ZefLoadOglExtension(const char* name);
// Supported and loaded.
bool ZefHasOglExtension(const char* name);
// The set-up: every flag, in a fixed order, multitexture last.
void ZefLoadOglExtensions();
