#!/usr/bin/env python3
"""The layer check: the tree passes, and planted wrong-way includes are caught."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_layers  # noqa: E402


class LayerCheckTest(unittest.TestCase):
    def test_the_tree_passes(self):
        result = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "check_layers.py"), ROOT],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_upward_include_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "engine", "runtime", "base")
            os.makedirs(folder)
            with open(os.path.join(folder, "Planted.cpp"), "w") as f:
                f.write('#include "engine/runtime/log/ZefLog.h"\n')
            result = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "check_layers.py"), tmp],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("engine/runtime/base/Planted.cpp:1: includes engine/runtime/log/ZefLog.h", result.stdout)

    def test_planted_system_header_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            for folder, text in (("engine/runtime/io", "#include <cstdio>\n#include <unistd.h>\n"),
                                 ("engine/platform/fs", "#include <unistd.h>\n#include <SDL.h>\n")):
                os.makedirs(os.path.join(tmp, folder))
                with open(os.path.join(tmp, folder, "Planted.cpp"), "w") as f:
                    f.write(text)
            result = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "check_layers.py"), tmp],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("engine/runtime/io/Planted.cpp:2: includes <unistd.h>", result.stdout)
            self.assertNotIn("cstdio", result.stdout)
            self.assertNotIn("engine/platform/fs/Planted.cpp", result.stdout)

    def test_system_header_cases(self):
        cases = [
            # (file, header, allowed)
            ("engine/runtime/io/XFileStream.cpp", "unistd.h", False),
            ("engine/runtime/io/XFileStorage.cpp", "sys/stat.h", False),
            ("engine/runtime/io/XFileStorage.cpp", "dirent.h", False),
            ("engine/runtime/memory/ZefEngineHeap.cpp", "sys/mman.h", False),
            ("engine/runtime/memory/ZefHeap.cpp", "malloc.h", False),
            ("engine/runtime/object/ZefObjectBase.cpp", "csignal", False),
            ("engine/runtime/object/ZefObjectBase.cpp", "signal.h", False),
            ("engine/runtime/log/ZefLog.cpp", "ctime", False),
            ("engine/runtime/system/ZefThread.cpp", "pthread.h", False),
            ("engine/kernel/net/XSocket.cpp", "netinet/in.h", False),
            ("engine/kernel/net/XSocket.cpp", "sys/socket.h", False),
            ("engine/sound/XOpenAl.cpp", "dlfcn.h", False),
            ("engine/runtime/object/ZefInstanceTracking.cpp", "execinfo.h", False),
            ("engine/render/XOpenGLRenderManager.cpp", "SDL.h", False),
            ("engine/render/XOpenGLRenderManager.cpp", "SDL_opengl.h", False),
            ("engine/render/XOpenGLRenderManager.cpp", "SDL2/SDL.h", False),
            ("engine/render/XOpenGLRenderManager.cpp", "GL/gl.h", True),  # the renderer draws with GL
            ("engine/render/XOpenGLRenderManager.cpp", "GL/glext.h", True),
            ("engine/scene/graph/XNode.cpp", "GL/gl.h", False),
            ("engine/resources/XMesh.cpp", "GL/gl.h", False),
            ("code/brantle/flow/Main.cpp", "X11/Xlib.h", False),
            ("engine/platform/fs/PlatFile.cpp", "unistd.h", True),
            ("engine/platform/window/PlatWindow.cpp", "SDL.h", True),
            ("engine/runtime/system/ZefThread.cpp", "thread", True),
            ("engine/runtime/system/ZefThread.cpp", "chrono", True),
            ("engine/runtime/io/XFileStream.cpp", "cstdio", True),
            ("engine/runtime/io/ZefStorage.cpp", "strings.h", True),
            ("engine/kernel/script/XLuaContext.cpp", "lua5.1/lua.h", True),
            ("engine/runtime/files/XXmlObjectIn.cpp", "expat.h", True),
        ]
        for source, header, allowed in cases:
            with self.subTest(source=source, header=header):
                reason = check_layers.check_system_include(source, header)
                self.assertEqual(reason is None, allowed, reason)

    def test_cases(self):
        cases = [
            # (file, include, allowed)
            ("engine/scene/graph/XNode.cpp", "engine/runtime/text/XString.h", True),
            ("engine/runtime/text/XString.cpp", "engine/scene/graph/XNode.h", False),
            ("engine/kernel/tasks/TaskManager.cpp", "engine/kernel/app/ZefAppBase.h", False),
            ("engine/kernel/app/ZefAppBase.cpp", "engine/kernel/tasks/TaskManager.h", True),
            ("engine/render/XRender.cpp", "engine/kernel/app/XAppRenderManager.h", True),
            ("engine/scene/graph/XChildSelector.cpp", "engine/scene/actions/XAction.h", False),
            ("engine/scene/actions/XAction.cpp", "engine/scene/graph/XNode.h", True),
            ("engine/runtime/text/XString.cpp", "engine/runtime/math/XVector3.h", False),  # side by side
            ("engine/runtime/files/ZefObjectFile.cpp", "engine/runtime/ZefStartup.h", False),
            ("engine/runtime/ZefStartup.cpp", "engine/runtime/files/ZefObjectFile.h", True),
            ("engine/runtime/newfolder/X.cpp", "engine/runtime/base/ZefTypes.h", False),  # unknown folder
            ("engine/sound/XSound.cpp", "engine/kernel/app/ZefAppBase.h", True),
            ("engine/sound/XSound.cpp", "engine/scene/graph/XNode.h", False),
            ("engine/scene/graph/XNode.cpp", "engine/sound/XSound.h", False),
            ("code/brantle/data/XGrib.cpp", "engine/render/XRender.h", False),
            ("code/brantle/data/XGrib.cpp", "engine/platform/time/PlatClock.h", False),
            ("code/brantle/data/XGrib.cpp", "code/brantle/hud/XHud.h", False),
            ("code/brantle/data/XGrib.cpp", "engine/kernel/tasks/TaskManager.h", True),
            ("code/brantle/graphics/XDraw.cpp", "engine/render/XRender.h", True),
            ("engine/render/XRender.cpp", "code/brantle/data/XGrib.h", False),
        ]
        for source, target, allowed in cases:
            with self.subTest(source=source, target=target):
                reason = check_layers.check_include(source, target)
                self.assertEqual(reason is None, allowed, reason)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
