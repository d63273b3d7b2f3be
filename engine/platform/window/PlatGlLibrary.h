/*
 * Names the platform layer's OpenGL functions once, in a macro list, and derives a table of typed
 * pointers from it. The list takes another macro as its argument and applies it to each name: here
 * to declare the members, and in the source file to look the functions up. Callers reach the
 * filled table through PlatGl, whose first call does the loading. Adding a function therefore
 * means adding one line to the list, but it also makes that function a requirement, because a
 * failed lookup ends the program.
 */
#pragma once
// The OpenGL functions the platform layer calls, from the system's library opened at first use
// (PlatGlEntryPoint) instead of being linked: a program that draws nothing never loads it.
//
//   PlatGl().Clear(GL_COLOR_BUFFER_BIT);
#include <SDL_opengl.h>

// The OpenGL 1.1 functions the platform layer itself calls (the window and the movie screen),
// each without its "gl" prefix.
#define ZEF_PLAT_GL_FUNCTIONS(X)                                                                                       \
    X(Begin)                                                                                                           \
    X(BindTexture)                                                                                                     \
    X(Clear)                                                                                                           \
    X(ClearColor)                                                                                                      \
    X(Color4f)                                                                                                         \
    X(ColorMask)                                                                                                       \
    X(DeleteTextures)                                                                                                  \
    X(Disable)                                                                                                         \
    X(Enable)                                                                                                          \
    X(End)                                                                                                             \
    X(GenTextures)                                                                                                     \
    X(GetError)                                                                                                        \
    X(GetIntegerv)                                                                                                     \
    X(LoadIdentity)                                                                                                    \
    X(MatrixMode)                                                                                                      \
    X(PixelStorei)                                                                                                     \
    X(PopAttrib)                                                                                                       \
    X(PopClientAttrib)                                                                                                 \
    X(PopMatrix)                                                                                                       \
    X(PushAttrib)                                                                                                      \
    X(PushClientAttrib)                                                                                                \
    X(PushMatrix)                                                                                                      \
    X(ReadBuffer)                                                                                                      \
    X(ReadPixels)                                                                                                      \
    X(TexCoord2f)                                                                                                      \
    X(TexEnvi)                                                                                                         \
    X(TexImage2D)                                                                                                      \
    X(TexParameteri)                                                                                                   \
    X(TexSubImage2D)                                                                                                   \
    X(Vertex2f)                                                                                                        \
    X(Viewport)

// Holds one pointer per listed function. A table made directly starts with null pointers; only the
// one PlatGl returns has been filled and checked, so calls should go through that one. The
// pointers come from the library itself and not from a particular context, yet calling them still
// needs a current OpenGL context on the calling thread.
struct PlatGlFunctions
{
// For Clear this yields a member named Clear with the type of &::glClear, so arguments are checked
// as in a direct call. The decltype operand is never evaluated, which is why naming glClear here
// does not make the program link to the OpenGL library. The name must be declared by the included
// OpenGL header, or the member does not compile.
#define ZEF_PLAT_GL_POINTER(name) decltype(&::gl##name) name = nullptr;
    ZEF_PLAT_GL_FUNCTIONS(ZEF_PLAT_GL_POINTER)
#undef ZEF_PLAT_GL_POINTER
};

// The platform layer's own OpenGL functions, found through PlatGlEntryPoint by the first call; a
// missing one ends the program with one line on stderr.
const PlatGlFunctions& PlatGl();
