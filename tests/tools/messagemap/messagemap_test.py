#!/usr/bin/env python3
"""The message map: it follows names through handles, tables, loops and the returns of functions,
reads the level scripts and the menu banks, and fails exactly on a handled name nothing sends, a
sent name nothing handles and a used name the program does not register, unless an allow-list
entry says why.

Usage: messagemap_test.py SOURCE_ROOT
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))))
TOOL = os.path.join(ROOT, "tools", "messagemap.py")

CATALOGUE = textwrap.dedent('''\
    const char* const kZNCoreMessageNames[] = {
        "Plain.Sent", "Plain.Heard", "Handle.Msg", "Table.One", "Table.Two", "Script.Request",
        "Menu.Action", "Returned.Name", "Event.Happened", "Loop.Msg", "Unused.Name",
        "Planted.NeverSent", "Planted.NeverHandled", "Allowed.NeverSent", "Param.Msg", "Record.Msg",
        nullptr,
    };
    const char* const kZNFrontEndMessageNames[] = {nullptr};
    const char* const kZNLobbyMessageNames[] = {nullptr};
    const char* const kZNNetworkMessageNames[] = {nullptr};
    const char* const kZNOnlineLinkMessageNames[] = {nullptr};
    const char* const kZNLevelScriptEvents[] = {"Event.Happened", nullptr};
    const char* const kZNLevelScriptTimers[] = {nullptr};
    ''')

# Every way the game's code sends and hears names, each name with a sender and a handler.
SENDER = textwrap.dedent('''\
    namespace {
    MessageNameHandle s_Sent("Plain.Sent", MessageNameHandle::kStatic);
    // ZNBroadcastMessage<TaskMessage>(s_Commented) is no send: "Unused.Name"
    const char* const kLoopNames[] = {"Loop.Msg"};
    MessageNameHandle s_Param("Param.Msg", MessageNameHandle::kStatic);
    MessageNameHandle s_Record("Record.Msg", MessageNameHandle::kStatic);
    void Forward(MessageNameHandle& name)
    {
        ZNBroadcastMessage<IntMessage>(name, 1);
    }
    } // namespace
    void Send()
    {
        ZNBroadcastMessage<TaskMessage>(s_Sent);
        ZNFE_PostActionMessage("Plain.Heard$text");
        static MessageNameHandle s_Handle("Handle.Msg", MessageNameHandle::kStatic);
        if (TaskMessage* m = ZefNewMessage<TaskMessage>(uint16_t(s_Handle.GetId(true))))
            (void)MessageRegistrationService::SendMessage(m);
        for (const char* name : kLoopNames)
            PostNamed(name);
        const int32_t id = ZNFindMessageId("Table.One");
        RelayAt(id, 20);
        BroadcastPlain("Table.Two");
        BroadcastPlain(ReturnedName());
        BroadcastPlain("Event.Happened");
        Forward(s_Param);
        const int16_t recordId = s_Record.GetId(true);
        DamageImpulseMessage blow(uint16_t(recordId), 1.0f);
        (void)ZefSendTaskMessage(&blow, target, false);
    }
    ''')

HANDLER = textwrap.dedent('''\
    namespace {
    const char* const kHandledInterests[] = {"Table.One", "Table.Two"};
    MessageNameHandle s_Heard("Plain.Heard", MessageNameHandle::kStatic);
    const char* ReturnedName()
    {
        return "Returned.Name";
    }
    } // namespace
    void Start(Task* task)
    {
        for (size_t i = 0; i < 2; ++i)
            (void)ZNRegisterInterest(task, kHandledInterests[i], &holders[i]);
        (void)ZNRegisterInterest(task, "Plain.Sent", &holder);
        (void)ZNRegisterInterest(task, "Script.Request", &holder);
        (void)ZNRegisterInterest(task, "Menu.Action", &holder);
        for (auto [name, held] : {std::pair{"Loop.Msg", &a}, std::pair{"Handle.Msg", &b}})
            (void)ZNRegisterInterest(task, name, held);
    }
    int Handle(TaskMessage* message)
    {
        const int id = message->GetId();
        if (ZefIsMessage(id, s_Heard))
            return 1;
        const int32_t returned = ZNFindMessageId(ReturnedName());
        if (id == returned)
            return 2;
        static MessageNameHandle s_Param("Param.Msg", MessageNameHandle::kStatic);
        if (const int16_t param = s_Param.GetId(false); param != -1 && id == param)
            return 3;
        static MessageNameHandle s_Record("Record.Msg", MessageNameHandle::kStatic);
        return s_Record.Equals(id) ? 4 : 0;
    }
    ''')

SCRIPT = textwrap.dedent('''\
    -- SendMessage("Planted.NeverHandled") in a comment sends nothing
    function Event_Happened()
        SendMessage("Script.Request")
    end
    ''')

MENU = textwrap.dedent('''\
    <?xml version='1.0' ?>
    <zefArchive>
      <zefObjects>
        <ZNFE_MenuButtonDesc id='1'>
          <Messages_Selected>Menu.Action#3</Messages_Selected>
        </ZNFE_MenuButtonDesc>
      </zefObjects>
    </zefArchive>
    ''')

ALLOW = textwrap.dedent('''\
    # planted
    never-sent Allowed.NeverSent: a planted name that may stay unsent
    ''')


class PlantedTree:
    def __init__(self, extra=None, allow=ALLOW):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        files = {
            "code/brantle/data/shared/ZNMessageCatalogue.cpp": CATALOGUE,
            "code/brantle/rules/Sender.cpp": SENDER,
            "code/brantle/rules/Handler.cpp": HANDLER,
            "Data/scripts/level.lua": SCRIPT,
            "Data/Tweak/MenuTwk.xml": MENU,
            "code/brantle/rules/Allowed.cpp": 'void H(Task* t) { ZNRegisterInterest(t, "Allowed.NeverSent", &h); }\n',
        }
        if allow is not None:
            files["tools/messagemap_allow.txt"] = allow
        files.update(extra or {})
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        self.root = root

    def run(self, *args):
        return subprocess.run([sys.executable, TOOL] + list(args) + ["--source", self.root],
                              capture_output=True, text=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.tmp.cleanup()


def problems(stdout):
    return sorted(line for line in stdout.splitlines() if not line.startswith(("note:", "messagemap:")))


class MessageMapTest(unittest.TestCase):
    def test_every_way_of_sending_and_handling_is_followed(self):
        with PlantedTree() as tree:
            result = tree.run("check")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(problems(result.stdout), [])
            self.assertNotIn("not judged", result.stdout)

    def test_map_names_senders_handlers_and_the_outside(self):
        with PlantedTree() as tree:
            result = tree.run("map")
            self.assertEqual(result.returncode, 0, result.stderr)
            text = result.stdout
            self.assertIn("Menu.Action\n  sent by    Data/Tweak/MenuTwk.xml:5 (menu data Messages_Selected)", text)
            self.assertIn("Script.Request\n  sent by    Data/scripts/level.lua:3 (level script SendMessage)", text)
            self.assertIn("handled by Data/scripts/level.lua:2 (level script function Event_Happened)", text)
            self.assertIn("outside    level script", text)
            self.assertIn("Plain.Sent\n  sent by    code/brantle/rules/Sender.cpp:14 (ZNBroadcastMessage)", text)
            self.assertIn("Plain.Heard\n  sent by    code/brantle/rules/Sender.cpp:15 (action string)\n"
                          "  handled by code/brantle/rules/Handler.cpp:22 (ZefIsMessage)", text)
            self.assertIn("Param.Msg\n  sent by    code/brantle/rules/Sender.cpp:26 (Forward)\n"
                          "  handled by code/brantle/rules/Handler.cpp:28 (id comparison)", text)
            self.assertIn("Record.Msg\n  sent by    code/brantle/rules/Sender.cpp:28 (DamageImpulseMessage)\n"
                          "  handled by code/brantle/rules/Handler.cpp:31 (Equals)", text)
            self.assertIn("note       never sent: a planted name that may stay unsent", text)
            self.assertIn("registered, neither sent nor handled:\n  Planted.NeverHandled\n  Planted.NeverSent\n"
                          "  Unused.Name\n", text)

    def test_the_rule_messages_a_level_script_may_send_arrive_from_outside(self):
        catalogue = CATALOGUE.replace('"Record.Msg",', '"Record.Msg", "Rule.Request", "Rule.Denied", "Input.Relayed", "Rule.Argued",')
        rules = textwrap.dedent('''\
            const GameLogicService::Handler GameLogicService::kHandlers[kHandlerCount] = {
                {"Rule.Request", &GameLogicService::OnRequest},
                {"Rule.Denied", &GameLogicService::OnDenied},
                {"Input.Relayed", &GameLogicService::OnInput},
            };
            void GameLogicService::StartUp()
            {
                for (size_t i = 0; i < kHandlerCount; ++i)
                    (void)ZNRegisterInterest(this, kHandlers[i].Name, &m_Interests[i]);
                (void)ZNRegisterInterest(this, "Rule.Argued", &m_Argued);
            }
            ''')
        denied = 'const char* const kScriptDeniedMessages[] = {"Rule.Denied", "Rule.Argued,SAVE.*", nullptr};\n'
        planted = {"code/brantle/data/shared/ZNMessageCatalogue.cpp": catalogue,
                   "code/brantle/rules/GameLogicService.cpp": rules,
                   "code/brantle/flow/FlowGameStartup.cpp": denied}
        with PlantedTree(planted) as tree:
            text = tree.run("map").stdout
            self.assertIn("Rule.Request\n  sent by    code/brantle/rules/GameLogicService.cpp:2 "
                          "(level script (rule message))", text)
            self.assertIn("  outside    level script (rule message)\n", text)
            self.assertIn("Rule.Argued\n  sent by    code/brantle/flow/FlowGameStartup.cpp:1 "
                          "(level script (sent with an argument the deny list checks))", text)
            # A name the deny list refuses outright, and player input, come from no level script; the
            # names the interface offers are no senders either while no stock script sends them.
            result = tree.run("check")
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            offered = "is handled but only offered to level scripts (no code, menu or stock script sends it)"
            self.assertEqual([p for p in problems(result.stdout) if "Rule." in p or "Input." in p],
                             ['code/brantle/rules/GameLogicService.cpp:10: "Rule.Argued" ' + offered,
                              'code/brantle/rules/GameLogicService.cpp:9: "Input.Relayed" is handled but sent from '
                              'nowhere',
                              'code/brantle/rules/GameLogicService.cpp:9: "Rule.Denied" is handled but sent from '
                              'nowhere',
                              'code/brantle/rules/GameLogicService.cpp:9: "Rule.Request" ' + offered])
        # A stock script that sends one makes it sent.
        planted["Data/scripts/level.lua"] = 'function Initialise()\n    SendMessage("Rule.Request")\nend\n'
        with PlantedTree(planted) as tree:
            result = tree.run("check")
            self.assertEqual([p for p in problems(result.stdout) if "Rule.Request" in p], [])

    def test_a_record_of_any_name_handed_to_a_send_is_a_send_and_a_check_against_none_no_handler(self):
        asker = textwrap.dedent('''\
            void Ask(Task* t)
            {
                (void)ZNRegisterInterest(t, "Planted.NeverHandled", &h);
                const int32_t id = ZNFindMessageId("Planted.NeverSent");
                if (id != -1) {
                    DetailSearch search(uint16_t(id), "spawn", 0u);
                    (void)MessageRegistrationService::SendMessage(&search);
                }
            }
            ''')
        with PlantedTree({"code/brantle/hud/Asker.cpp": asker}) as tree:
            text = tree.run("map").stdout
            self.assertIn("Planted.NeverSent\n  sent by    code/brantle/hud/Asker.cpp:6 (DetailSearch)\n"
                          "  handled by nothing\n", text)
            result = tree.run("check")
            self.assertEqual(problems(result.stdout),
                             ['code/brantle/hud/Asker.cpp:3: "Planted.NeverHandled" is handled but sent from nowhere',
                              'code/brantle/hud/Asker.cpp:6: "Planted.NeverSent" is sent but handled nowhere'])

    def test_markdown_written_to_a_file(self):
        with PlantedTree() as tree:
            out = os.path.join(tree.root, "map.md")
            result = tree.run("map", "--markdown", "--output", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(out) as f:
                text = f.read()
            self.assertTrue(text.startswith("# Message map\n"))
            self.assertIn("## Returned.Name\n", text)
            self.assertFalse(os.path.exists(out + ".tmp"))

    def test_planted_faults_fail_and_name_the_place(self):
        cases = [
            # (planted file, its text, the problem reported)
            ("code/brantle/hud/Planted.cpp",
             'void P(Task* t) { (void)ZNRegisterInterest(t, "Planted.NeverSent", &h); }\n',
             'code/brantle/hud/Planted.cpp:1: "Planted.NeverSent" is handled but sent from nowhere'),
            ("code/brantle/hud/Planted.cpp",
             'MessageNameHandle s_P("Planted.NeverHandled", MessageNameHandle::kStatic);\n'
             'void P() { ZNBroadcastMessage<TaskMessage>(s_P); }\n',
             'code/brantle/hud/Planted.cpp:2: "Planted.NeverHandled" is sent but handled nowhere'),
            ("Data/scripts/planted.lua", 'SendIntMessage("Planted.NeverHandled", 2)\n',
             'Data/scripts/planted.lua:1: "Planted.NeverHandled" is sent but handled nowhere'),
            ("code/brantle/hud/Planted.cpp",
             'void P(Task* t) { ZNRegisterInterest(t, "Plain.Snet", &h); }\n',
             'code/brantle/hud/Planted.cpp:1: "Plain.Snet" is used but the program does not register it'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, expected=expected), PlantedTree({path: text}) as tree:
                result = tree.run("check")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(expected, problems(result.stdout))

    def test_an_allow_list_entry_that_is_no_longer_needed_fails(self):
        planted = {"code/brantle/hud/Planted.cpp": 'void P() { BroadcastPlain("Allowed.NeverSent"); }\n'}
        with PlantedTree(planted) as tree:
            result = tree.run("check")
            self.assertEqual(result.returncode, 1)
            self.assertIn('allow-list: "Allowed.NeverSent" is sent now; drop its never-sent entry '
                          '(a planted name that may stay unsent)', result.stdout)

    def test_a_pattern_entry_covers_a_family_and_fails_when_none_needs_it(self):
        planted = {"code/brantle/hud/Planted.cpp":
                   'void P(Task* t) { (void)ZNRegisterInterest(t, "Planted.NeverSent", &h); }\n'}
        family = ALLOW + "never-sent Planted.*Sent: a planted family nothing sends\n"
        with PlantedTree(planted, allow=family) as tree:
            result = tree.run("check")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("note       never sent: a planted family nothing sends", tree.run("map").stdout)
        stale = ALLOW + "never-sent Planted.*Sent: a planted family nothing sends\n" \
                        "never-handled Unused.Name: a name nothing sends any more\n"
        with PlantedTree(allow=stale) as tree:
            result = tree.run("check")
            self.assertEqual(result.returncode, 1)
            self.assertIn('allow-list: "Planted.*Sent" matches no name that needs it; drop its never-sent entry '
                          '(a planted family nothing sends)', result.stdout)
            self.assertIn('allow-list: "Unused.Name" is sent nowhere now; drop its never-handled entry '
                          '(a name nothing sends any more)', result.stdout)

    def test_broken_allow_list_and_tree(self):
        with PlantedTree(allow="never-sent Allowed.NeverSent\n") as tree:
            result = tree.run("check")
            self.assertEqual(result.returncode, 2)
            self.assertIn("messagemap_allow.txt:1", result.stderr)
        with tempfile.TemporaryDirectory() as empty:
            result = subprocess.run([sys.executable, TOOL, "check", "--source", empty], capture_output=True, text=True)
            self.assertEqual(result.returncode, 2)
            os.makedirs(os.path.join(empty, "code"))
            result = subprocess.run([sys.executable, TOOL, "check", "--source", empty], capture_output=True, text=True)
            self.assertEqual(result.returncode, 2)
            self.assertIn("no message catalogue", result.stderr)

    def test_the_tree_passes(self):
        result = subprocess.run([sys.executable, TOOL, "check", "--source", ROOT], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
