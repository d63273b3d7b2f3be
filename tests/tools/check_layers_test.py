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

    def run_on(self, files):
        """Runs the check on a tree of the given files (path -> text); returns its output lines."""
        with tempfile.TemporaryDirectory() as tmp:
            for path, text in files.items():
                os.makedirs(os.path.join(tmp, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(tmp, path), "w") as f:
                    f.write(text)
            result = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "check_layers.py"), tmp],
                                    capture_output=True, text=True)
            lines = result.stdout.splitlines()
            self.assertEqual(result.returncode, 1 if lines[-1].endswith("break the layers") else 0)
            return lines[:-1]

    def test_logic_reaching_presentation_through_headers_fails(self):
        out = self.run_on({
            # logic -> resources -> render: each step points down, the whole reaches the renderer
            "code/brantle/grib/ZNGribLogicEntity.cpp": '#include "engine/resources/instances/XMeshInstance.h"\n',
            "engine/resources/instances/XMeshInstance.h": '#include "engine/render/manager/XRenderManager.h"\n',
            "engine/render/manager/XRenderManager.h": "",
            # logic -> its own subsystem's header -> the graphic entity beside it
            "code/brantle/grib/ZNGribManagerService.cpp": '#include "code/brantle/grib/ZNGribTypes.h"\n',
            "code/brantle/grib/ZNGribTypes.h": '#include "code/brantle/grib/ZNGribGraphicEntity.h"\n',
            "code/brantle/grib/ZNGribGraphicEntity.h": '#include "engine/resources/instances/XMeshInstance.h"\n',
            # logic -> the application object -> the platform
            "code/brantle/flow/FlowGameStartup.cpp": '#include "code/brantle/flow/BrantleApp.h"\n',
            "code/brantle/flow/BrantleApp.h": '#include "engine/platform/window/PlatWindow.h"\n',
            # the flow's logic -> the application shell's loading screen -> the renderer
            "code/brantle/flow/ZNFlowHooks.cpp": '#include "code/brantle/flow/LoadingScreen.h"\n',
            "code/brantle/flow/LoadingScreen.h": '#include "engine/render/manager/XRenderManager.h"\n',
            "engine/platform/window/PlatWindow.h": "",
            # the platform behind an engine header is the engine's business
            "code/brantle/land/ZNLandService.cpp": '#include "engine/runtime/system/ZefThread.h"\n',
            "engine/runtime/system/ZefThread.h": '#include "engine/platform/window/PlatWindow.h"\n',
        })
        self.assertIn("code/brantle/grib/ZNGribLogicEntity.cpp:1: includes engine/resources/instances/XMeshInstance.h: "
                      "game logic may not reach presentation or platform code: engine/resources/instances/"
                      "XMeshInstance.h -> engine/render/manager/XRenderManager.h", out)
        self.assertIn("code/brantle/grib/ZNGribManagerService.cpp:1: includes code/brantle/grib/ZNGribTypes.h: "
                      "game logic may not reach presentation or platform code: code/brantle/grib/ZNGribTypes.h -> "
                      "code/brantle/grib/ZNGribGraphicEntity.h", out)
        self.assertTrue(any(line.startswith("code/brantle/flow/FlowGameStartup.cpp:1:") for line in out), out)
        self.assertIn("code/brantle/grib/ZNGribTypes.h:1: includes code/brantle/grib/ZNGribGraphicEntity.h: "
                      "game logic may not include presentation code", out)
        self.assertIn("code/brantle/flow/ZNFlowHooks.cpp:1: includes code/brantle/flow/LoadingScreen.h: game logic may "
                      "not reach presentation or platform code: code/brantle/flow/LoadingScreen.h -> "
                      "engine/render/manager/XRenderManager.h", out)
        # not the graphic entity, the application shell or the land service
        self.assertEqual(len(out), 5, out)

    def test_relative_includes_that_climb_fail(self):
        out = self.run_on({
            "engine/runtime/text/XString.cpp": '#include "../base/ZefTypes.h"\n#include "XString.h"\n',
            "engine/runtime/text/XString.h": "",
            "engine/runtime/base/ZefTypes.h": "",
            "engine/runtime/math/XVector3.cpp": '#include "./XVector3.h"\n#include "engine//runtime/base/ZefTypes.h"\n',
            "engine/runtime/math/XVector3.h": "",
            "tests/engine/runtime/XTest.cpp": '#include "../../support/FailingStream.h"\n',
            # a same-folder include is followed like any other: here it reaches the graphic side
            "code/brantle/grib/ZNGribLogicEntity.cpp": '#include "ZNGribGraphicEntity.h"\n',
            "code/brantle/grib/ZNGribGraphicEntity.h": "",
        })
        self.assertIn("engine/runtime/text/XString.cpp:1: includes ../base/ZefTypes.h: a relative include may not "
                      "climb out of its folder: name it from the source root", out)
        self.assertTrue(any(line.startswith("engine/runtime/math/XVector3.cpp:1: includes ./XVector3.h") for line in out))
        self.assertTrue(any(line.startswith("engine/runtime/math/XVector3.cpp:2:") for line in out))
        self.assertTrue(any(line.startswith("tests/engine/runtime/XTest.cpp:1:") for line in out))
        self.assertIn("code/brantle/grib/ZNGribLogicEntity.cpp:1: includes ZNGribGraphicEntity.h: "
                      "game logic may not include presentation code", out)
        self.assertEqual(len(out), 5, out)  # not XString.cpp's own header

    def test_file_outside_every_library_fails(self):
        out = self.run_on({"code/brantle/creatures/ZNCreature.cpp": '#include "engine/runtime/base/ZefTypes.h"\n',
                           "engine/runtime/base/ZefTypes.h": ""})
        self.assertIn("code/brantle/creatures/ZNCreature.cpp:1: code/brantle/creatures/ is in no library of the "
                      "layer order", out)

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
            # project headers are named in quotes, where the check sees them
            ("code/brantle/grib/ZNGribLogicEntity.cpp", "engine/render/manager/XRenderManager.h", False),
            ("engine/runtime/io/XStream.cpp", "engine/runtime/base/ZefTypes.h", False),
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
            # the game's libraries: data < land < grib < weapons < rules < flow
            ("code/brantle/grib/ZNGrib.cpp", "code/brantle/land/ZNLand.h", True),
            ("code/brantle/land/ZNLand.cpp", "code/brantle/grib/ZNGrib.h", False),
            ("code/brantle/weapons/ZNWeapon.cpp", "code/brantle/grib/ZNGrib.h", True),
            ("code/brantle/grib/ZNGrib.cpp", "code/brantle/weapons/ZNWeapon.h", False),
            ("code/brantle/rules/ZNRules.cpp", "code/brantle/weapons/ZNWeapon.h", True),
            ("code/brantle/weapons/ZNWeapon.cpp", "code/brantle/rules/ZNRules.h", False),
            ("code/brantle/flow/ZNFlow.cpp", "code/brantle/rules/ZNRules.h", True),
            ("code/brantle/rules/ZNRules.cpp", "code/brantle/flow/ZNFlow.h", False),
            ("code/brantle/data/match/GribDataContainer.cpp", "code/brantle/land/ZNLand.h", False),
            # the devtools foundation rests on data only, net's on data and the devtools foundation;
            # the network game sits above the match
            ("code/brantle/land/ZNLand.cpp", "code/brantle/net/ZNNetDebugLog.h", True),
            ("code/brantle/net/ZNNetDebugLog.cpp", "code/brantle/data/access/ZNDataValues.h", True),
            ("code/brantle/net/ZNReplayStore.cpp", "code/brantle/land/ZNLand.h", False),
            ("code/brantle/devtools/ZNDevLog.cpp", "code/brantle/grib/ZNGrib.h", False),
            ("code/brantle/devtools/ZNDevLog.cpp", "code/brantle/net/ZNNetDebugLog.h", False),  # net is above
            ("code/brantle/net/messages/ZNCheck.cpp", "code/brantle/devtools/NetworkDebugLog.h", True),
            ("code/brantle/net/messages/ZNCheck.cpp", "code/brantle/net/game/ZNNetGameService.h", False),
            ("code/brantle/net/game/ZNNetGameService.cpp", "code/brantle/rules/ZNRules.h", True),
            ("code/brantle/net/game/ZNNetGameService.cpp", "code/brantle/net/ZNReplayStore.h", True),
            ("code/brantle/rules/ZNRules.cpp", "code/brantle/net/game/ZNNetGameService.h", False),
            ("code/brantle/devtools/ZNSelfTest.cpp", "code/brantle/net/game/ZNNetGameService.h", False),
            ("code/brantle/net/game/ZNNetGameService.cpp", "code/brantle/frontend/ZNMenu.h", False),
            ("code/brantle/grib/ZNGrib.cpp", "code/brantle/creatures/ZNCreature.h", False),  # no such library
            # the data library's sub-folders, as its CMakeLists.txt orders them
            ("code/brantle/data/access/ZNDataBanks.cpp", "code/brantle/data/weapons/WeaponInventory.h", True),
            ("code/brantle/data/weapons/WeaponInventory.cpp", "code/brantle/data/access/ZNDataBanks.h", False),
            ("code/brantle/data/match/TeamDataContainer.cpp", "code/brantle/data/stats/StatsContainer.h", False),
            ("code/brantle/data/stats/StatsContainer.cpp", "code/brantle/data/match/TeamDataContainer.h", True),
            ("code/brantle/data/setup/SchemeData.cpp", "code/brantle/data/ZNSetupClassOrder.h", False),
            ("code/brantle/data/ZNSetupClassOrder.cpp", "code/brantle/data/frontend/ZNFE_LevelDetails.h", True),
            ("code/brantle/data/newfolder/X.cpp", "code/brantle/data/shared/Vec3.h", False),
            # a logic entity and its graphic entity side by side
            ("code/brantle/grib/ZNGribLogicEntity.cpp", "code/brantle/grib/ZNGribGraphicEntity.h", False),
            ("code/brantle/grib/ZNGribGraphicEntity.cpp", "code/brantle/grib/ZNGribLogicEntity.h", True),
            ("code/brantle/grib/ZNGribGraphicEntity.cpp", "engine/resources/instances/XMeshInstance.h", True),
            ("code/brantle/grib/ZNGribLogicEntity.cpp", "engine/render/manager/XRenderManager.h", False),
            ("code/brantle/grib/ZNGribLogicEntity.cpp", "engine/sound/XSound.h", False),
            ("code/brantle/land/graphics/ZNLandChunkMesh.cpp", "engine/render/manager/XRenderManager.h", True),
            ("code/brantle/land/ZNLandService.cpp", "code/brantle/land/graphics/ZNLandChunkMesh.h", False),
            ("code/brantle/weapons/ZNWeaponLogicEntity.cpp", "code/brantle/graphics/ZNCameraManager.h", False),
            # a subsystem's graphics/ sub-folder is presentation: it reaches resources, the logic never reaches it
            ("code/brantle/grib/graphics/GribRig.cpp", "engine/resources/manager/XGraphicalResourceManager.h", True),
            ("code/brantle/grib/graphics/GribRig.cpp", "code/brantle/grib/ZNGribManagerService.h", True),
            ("code/brantle/grib/ZNGribManagerService.cpp", "code/brantle/grib/graphics/GribRig.h", False),
            ("code/brantle/grib/ZNGribLogicEntity.cpp", "code/brantle/grib/GribPresentation.h", True),
            ("code/brantle/weapons/graphics/WeaponAccessoryEntity.cpp", "code/brantle/grib/graphics/GribRig.h", True),
            ("code/brantle/weapons/LogicalWeaponManagerService.cpp",
             "code/brantle/weapons/graphics/WeaponAccessoryEntity.h", False),
            ("code/brantle/grib/graphics/GribRig.cpp", "code/brantle/weapons/graphics/WeaponAccessoryEntity.h", False),
            # the flow's application object builds the program; the flow's logic stays headless
            ("code/brantle/flow/BrantleApp.cpp", "engine/render/manager/XOpenGLRenderManager.h", True),
            ("code/brantle/flow/FlowGameStartup.cpp", "engine/render/manager/XOpenGLRenderManager.h", False),
            ("code/brantle/flow/FlowGameStartup.cpp", "engine/platform/time/PlatClock.h", False),
            # the rest of the application shell: its services (App*), the loading screen, the transitions and
            # the graphical resource tables; the same names in a match subsystem or a sub-folder are logic
            ("code/brantle/flow/AppDataService.cpp", "engine/render/manager/XOpenGLRenderManager.h", True),
            ("code/brantle/flow/AppSaveGame.cpp", "engine/platform/fs/PlatPaths.h", True),
            ("code/brantle/flow/FlowControlService.cpp", "engine/resources/manager/XGraphicalResourceManager.h", True),
            ("code/brantle/flow/LoadingScreen.cpp", "code/brantle/flow/ZNGraphicalInstances.h", True),
            ("code/brantle/flow/TransitionService.h", "code/brantle/flow/ZNGraphicalInstances.h", True),
            ("code/brantle/flow/GameResourceTables.cpp", "engine/render/manager/XSceneBinSource.h", True),
            ("code/brantle/flow/Apples.cpp", "engine/platform/time/PlatClock.h", False),
            ("code/brantle/flow/match/AppMatch.cpp", "engine/platform/time/PlatClock.h", False),
            ("code/brantle/grib/AppGribService.cpp", "engine/render/manager/XRenderManager.h", False),
            ("code/brantle/rules/LoadingScreen.cpp", "engine/render/manager/XRenderManager.h", False),
            ("code/brantle/weapons/ZNWeaponApp.cpp", "engine/platform/time/PlatClock.h", False),
            ("code/brantle/land/TransitionService.cpp", "engine/platform/window/PlatWindow.h", False),
            ("code/brantle/net/AppNetService.cpp", "engine/platform/net/PlatSocket.h", False),
            ("code/brantle/devtools/ZNDevLog.cpp", "engine/platform/fs/PlatFile.h", True),
            ("code/brantle/graphics/ZNCameraManager.cpp", "code/brantle/flow/ZNFlow.h", True),
            ("code/brantle/hud/ZNHud.cpp", "code/brantle/graphics/ZNCameraManager.h", True),
            ("code/brantle/graphics/ZNCameraManager.cpp", "code/brantle/hud/ZNHud.h", False),
            ("code/brantle/ai/ZNAIService.cpp", "code/brantle/graphics/ZNCameraManager.h", False),
        ]
        for source, target, allowed in cases:
            with self.subTest(source=source, target=target):
                reason = check_layers.check_include(source, target)
                self.assertEqual(reason is None, allowed, reason)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
