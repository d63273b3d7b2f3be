/*
 * Lists the OpenGL functions once, as rows of two X-macro lists, and turns those rows into a
 * struct of function pointers. Whoever expands a list passes a macro that takes the parts of a row
 * it needs, so a new row brings its member and its binding together. The driver's table binds the
 * core rows when it is first made and ends the process if one is missing; the extension rows are
 * filled later through ZefDriverOgl(). ZefOgl() picks one whole table for each call. A table given
 * to ZefSetOglApi is kept by pointer, so it must outlive its time in force.
 */
#pragma once
// XOglApi: every OpenGL entry point the renderer calls, as one table of function pointers. The
// renderer calls OpenGL only through the table in force (ZefOgl()), so a test can put a recording
// table in its place and see exactly which calls a frame sends:
//
//   const XOglApi& gl = ZefOgl();
//   gl.Enable(GL_BLEND);
//
// The OpenGL 1.1 entry points come from the system library; the newer ones are loaded by name
// when a context is first made current (ZefLoadOglExtensions) and stay null when missing.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

// X(return type, name without the "gl" prefix, parameter list, argument list)
#define ZEF_OGL_CORE_FUNCTIONS(X)                                                                                      \
    X(void, Enable, (GLenum cap), (cap))                                                                               \
    X(void, Disable, (GLenum cap), (cap))                                                                              \
    X(void, BlendFunc, (GLenum s, GLenum d), (s, d))                                                                   \
    X(void, DepthFunc, (GLenum f), (f))                                                                                \
    X(void, DepthMask, (GLboolean f), (f))                                                                             \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                             \
    X(void, DepthRange, (GLclampd n, GLclampd f), (n, f))                                                              \
    X(void, CullFace, (GLenum m), (m))                                                                                 \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                                     \
    X(void, ShadeModel, (GLenum m), (m))                                                                               \
    X(void, PointSize, (GLfloat s), (s))                                                                               \
    X(void, LineWidth, (GLfloat w), (w))                                                                               \
    X(void, LineStipple, (GLint f, GLushort p), (f, p))                                                                \
    X(void, Materialf, (GLenum face, GLenum p, GLfloat v), (face, p, v))                                               \
    X(void, Materialfv, (GLenum face, GLenum p, const GLfloat* v), (face, p, v))                                       \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                                                   \
    X(void, AlphaFunc, (GLenum f, GLclampf r), (f, r))                                                                 \
    X(void, StencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))                                                     \
    X(void, StencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))                                                      \
    X(void, LightModeli, (GLenum p, GLint v), (p, v))                                                                  \
    X(void, LightModelfv, (GLenum p, const GLfloat* v), (p, v))                                                        \
    X(void, Lightfv, (GLenum l, GLenum p, const GLfloat* v), (l, p, v))                                                \
    X(void, Lightf, (GLenum l, GLenum p, GLfloat v), (l, p, v))                                                        \
    X(void, PolygonOffset, (GLfloat f, GLfloat u), (f, u))                                                             \
    X(void, Clear, (GLbitfield m), (m))                                                                                \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                                \
    X(void, ClearDepth, (GLclampd d), (d))                                                                             \
    X(void, ClearStencil, (GLint s), (s))                                                                              \
    X(void, GetFloatv, (GLenum p, GLfloat * v), (p, v))                                                                \
    X(void, GetIntegerv, (GLenum p, GLint * v), (p, v))                                                                \
    X(void, GetBooleanv, (GLenum p, GLboolean * v), (p, v))                                                            \
    X(const GLubyte*, GetString, (GLenum n), (n))                                                                      \
    X(GLenum, GetError, (), ())                                                                                        \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                          \
    X(void, MatrixMode, (GLenum m), (m))                                                                               \
    X(void, LoadMatrixf, (const GLfloat* m), (m))                                                                      \
    X(void, LoadIdentity, (), ())                                                                                      \
    X(void, PushMatrix, (), ())                                                                                        \
    X(void, PopMatrix, (), ())                                                                                         \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                                      \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                  \
    X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))       \
    X(void, VertexPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))                                \
    X(void, NormalPointer, (GLenum t, GLsizei s, const void* p), (t, s, p))                                            \
    X(void, ColorPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))                                 \
    X(void, TexCoordPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))                              \
    X(void, EnableClientState, (GLenum a), (a))                                                                        \
    X(void, DisableClientState, (GLenum a), (a))                                                                       \
    X(void, DrawArrays, (GLenum m, GLint f, GLsizei n), (m, f, n))                                                     \
    X(void, DrawElements, (GLenum m, GLsizei n, GLenum t, const void* p), (m, n, t, p))                                \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                                       \
    X(void, Color4fv, (const GLfloat* v), (v))                                                                         \
    X(void, Begin, (GLenum m), (m))                                                                                    \
    X(void, End, (), ())                                                                                               \
    X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                                                  \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                    \
    X(void, Color3fv, (const GLfloat* v), (v))                                                                         \
    X(void, PushAttrib, (GLbitfield mask), (mask))                                                                     \
    X(void, PopAttrib, (), ())                                                                                         \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                                \
    X(void, GenTextures, (GLsizei n, GLuint * t), (n, t))                                                              \
    X(void, DeleteTextures, (GLsizei n, const GLuint* t), (n, t))                                                      \
    X(void, BindTexture, (GLenum target, GLuint t), (target, t))                                                       \
    X(void, TexImage2D,                                                                                                \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,     \
       const void* data),                                                                                              \
      (target, level, internal, w, h, border, format, type, data))                                                     \
    X(void, TexParameteri, (GLenum target, GLenum p, GLint v), (target, p, v))                                         \
    X(void, TexParameterf, (GLenum target, GLenum p, GLfloat v), (target, p, v))                                       \
    X(void, TexEnvi, (GLenum target, GLenum p, GLint v), (target, p, v))                                               \
    X(void, TexEnvfv, (GLenum target, GLenum p, const GLfloat* v), (target, p, v))                                     \
    X(void, TexGeni, (GLenum c, GLenum p, GLint v), (c, p, v))                                                         \
    X(void, PixelStorei, (GLenum p, GLint v), (p, v))                                                                  \
    X(GLuint, GenLists, (GLsizei n), (n))                                                                              \
    X(void, DeleteLists, (GLuint l, GLsizei n), (l, n))                                                                \
    X(void, NewList, (GLuint l, GLenum m), (l, m))                                                                     \
    X(void, EndList, (), ())                                                                                           \
    X(void, CallList, (GLuint l), (l))                                                                                 \
    X(void, ReadBuffer, (GLenum b), (b))                                                                               \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p), (x, y, w, h, f, t, p))

// Entry points newer than OpenGL 1.1, loaded by name.
#define ZEF_OGL_EXTENSION_FUNCTIONS(X)                                                                                 \
    X(void, ActiveTextureARB, (GLenum u), (u))                                                                         \
    X(void, ClientActiveTextureARB, (GLenum u), (u))                                                                   \
    X(void, BlendEquationEXT, (GLenum m), (m))                                                                         \
    X(void, LockArraysEXT, (GLint f, GLsizei n), (f, n))                                                               \
    X(void, UnlockArraysEXT, (), ())                                                                                   \
    X(void, CompressedTexImage2DARB,                                                                                   \
      (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border, GLsizei size,                  \
       const void* data),                                                                                              \
      (target, level, internal, w, h, border, size, data))                                                             \
    X(void, TexImage3D,                                                                                                \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d, GLint border, GLenum format,       \
       GLenum type, const void* data),                                                                                 \
      (target, level, internal, w, h, d, border, format, type, data))                                                  \
    X(void, GenFramebuffers, (GLsizei n, GLuint * f), (n, f))                                                          \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* f), (n, f))                                                  \
    X(void, BindFramebuffer, (GLenum target, GLuint f), (target, f))                                                   \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                                       \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * r), (n, r))                                                         \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* r), (n, r))                                                 \
    X(void, BindRenderbuffer, (GLenum target, GLuint r), (target, r))                                                  \
    X(void, RenderbufferStorage, (GLenum target, GLenum format, GLsizei w, GLsizei h), (target, format, w, h))         \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint r),                    \
      (target, attachment, rbTarget, r))                                                                               \
    X(void, GenBuffersARB, (GLsizei n, GLuint * b), (n, b))                                                            \
    X(void, DeleteBuffersARB, (GLsizei n, const GLuint* b), (n, b))                                                    \
    X(void, BindBufferARB, (GLenum target, GLuint b), (target, b))                                                     \
    X(void, BufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage),                        \
      (target, size, data, usage))

// Every slot starts null, and a slot that nobody fills stays null, so calling it is a call through
// a null pointer. For the extension slots this means that a caller asks the capability flags, or
// tests the slot, before it calls. A table put in force by ZefSetOglApi replaces the driver's as a
// whole: a null slot in it does not fall back to the driver's function. Such a table therefore has
// to fill each slot that the code under it will reach, or start as a copy of the driver's table
// and change single slots.
struct XOglApi
{
// Turns one row into one member. The row (void, Enable, (GLenum cap), (cap)) becomes
// "void(APIENTRY* Enable)(GLenum cap) = nullptr;". The parameter list brings its own parentheses,
// which is why none stand around params here. APIENTRY has to stay inside the pointer type: it
// carries the calling convention of the system's OpenGL functions, and a pointer with another
// convention would corrupt the call on platforms where the two differ. The argument list is not
// needed for a declaration; it serves expansions that forward a call.
#define ZEF_OGL_MEMBER(ret, name, params, args) ret(APIENTRY* name) params = nullptr;
    // Both lists share one set of member names, so a function may stand in only one of them; a
    // second row with the same name would declare the member twice and not compile. The choice of
    // list decides what a missing function does. A core row that cannot be bound ends the process
    // when the driver's table is made, while an extension row that cannot be found leaves its slot
    // null and the program running. A function that some drivers lack therefore belongs in the
    // extension list.
    ZEF_OGL_CORE_FUNCTIONS(ZEF_OGL_MEMBER)
    ZEF_OGL_EXTENSION_FUNCTIONS(ZEF_OGL_MEMBER)
#undef ZEF_OGL_MEMBER
};

// The table the renderer calls through.
const XOglApi& ZefOgl();
// The table of the driver (extension entries as loaded so far); writable for the loader.
XOglApi& ZefDriverOgl();
// Puts another table in force (a recording one); null puts the driver's back.
void ZefSetOglApi(const XOglApi* api);
