/*
 * Owns one SDL window with its OpenGL context and holds a reference on SDL's video and event
 * subsystems while the window exists. Open builds these in order and Close undoes them in reverse,
 * so reopening or destroying the object releases the earlier window first. Clear, Swap and
 * ReadPixels do nothing without a window, and drawing relies on the context Open made current.
 */
#include "engine/platform/PlatWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

PlatWindow::~PlatWindow() { Close(); }

bool PlatWindow::Open(const Options& options)
{
    Close();
    m_closeRequested = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_lastError = std::string("video init failed: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
    if (!m_window) {
        m_lastError = std::string("window creation failed: ") + SDL_GetError();
        // Close releases the subsystems only when a window exists, so this path has to release
        // them itself. The context failure below already has a window and can leave everything to
        // Close.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        m_lastError = std::string("OpenGL context creation failed: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
    // The drawable size is in pixels and may differ from the requested size; Clear and the bounds
    // check in ReadPixels use it.
    SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
    return true;
}

void PlatWindow::Close()
{
    // The context goes before the window it was created for. Null checks make a second Close
    // harmless to the subsystem count.
    if (m_context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    m_width = m_height = 0;
}

void PlatWindow::Clear(float r, float g, float b, float a)
{
    if (!m_window)
        return;
    glViewport(0, 0, m_width, m_height);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PlatWindow::Swap()
{
    if (m_window)
        SDL_GL_SwapWindow(m_window);
}

bool PlatWindow::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) const
{
    if (!m_window || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > m_width || y + height > m_height)
        return false;
    rgba.assign(size_t(width) * size_t(height) * 4u, 0);
    // Rows must be packed without padding to match the buffer: with an alignment of 8, a row of 3
    // pixels would take 16 bytes instead of 12. OpenGL returns the bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

// Drains the whole event queue and drops what is not a close request. Once seen, a request keeps
// the result false until the next Open.
bool PlatWindow::PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            m_closeRequested = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            m_closeRequested = true;
    }
    return !m_closeRequested;
}
