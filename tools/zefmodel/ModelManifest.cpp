/*
 * Turns manifest text into a vector of ModelSpec, stopping at the first line it refuses.
 * ReadModelManifest cuts the text into lines and hands them in order to one Reader, which splits a
 * line into words and picks a handler by the first word. The handlers share two pieces of state:
 * the words of the current line and a pointer to the model being filled, which is null between
 * 'end' and the next 'model'. Finish must follow the last line, since only it notices a model left
 * open. A failure passes back as false, with the message already set.
 */
#include "tools/zefmodel/ModelManifest.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// Measured before the comment is cut off, so a long comment counts too.
constexpr size_t kMaxLineBytes = 1024;
constexpr size_t kMaxNameBytes = 128;

class Reader
{
public:
    Reader(std::vector<ModelSpec>* models, std::string* error) : m_Models(models), m_Error(error) {}

    bool Line(size_t number, const std::string& line)
    {
        m_Number = number;
        if (line.size() > kMaxLineBytes)
            return Fail("the line is longer than 1024 bytes");
        // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts inside a word
        // as well: "box#1" reads as "box".
        std::istringstream in(line.substr(0, line.find('#')));
        m_Words.clear();
        for (std::string word; in >> word;)
            m_Words.push_back(word);
        if (m_Words.empty())
            return true;
        // Runs after the comment is gone, so comments may hold other bytes. The unsigned type
        // makes bytes above 0x7f compare as large values instead of negative ones.
        for (const std::string& word : m_Words)
            for (unsigned char c : word)
                if (c < 0x21 || c > 0x7e)
                    return Fail("only printable ASCII is allowed");
        const std::string& key = m_Words[0];
        if (key == "model")
            return Model();
        // Node, Part and Clip use m_Current unchecked, so this test must stay ahead of them.
        if (m_Current == nullptr)
            return Fail("'" + key + "' outside a model");
        if (key == "node")
            return Node();
        if (key == "part")
            return Part();
        if (key == "clip")
            return Clip();
        if (key == "end") {
            if (m_Words.size() != 1)
                return Fail("'end' takes nothing");
            m_Current = nullptr;
            return true;
        }
        return Fail("unknown word '" + key + "'");
    }

    bool Finish()
    {
        if (m_Current != nullptr)
            return Fail("the last model has no 'end'");
        return true;
    }

private:
    // Returns false so that a check can set the message and leave in one statement.
    bool Fail(const std::string& why)
    {
        *m_Error = "line " + std::to_string(m_Number) + ": " + why;
        return false;
    }

    // The limits include the keyword, but the message leaves it out: Count(7, 13) reports "6 to 12
    // words".
    bool Count(size_t least, size_t most)
    {
        if (m_Words.size() < least || m_Words.size() > most)
            return Fail("'" + m_Words[0] + "' takes " + std::to_string(least - 1) +
                        (least == most ? "" : " to " + std::to_string(most - 1)) + " words");
        return true;
    }

    bool Name(size_t at, std::string* out)
    {
        if (m_Words[at].size() > kMaxNameBytes)
            return Fail("a name is longer than 128 bytes");
        *out = m_Words[at];
        return true;
    }

    // The whole word must be a number, so "1.5x" is refused because end stops at the 'x'. The
    // finite test is needed for NaN, which would pass both range comparisons. The range is tested
    // on the double, before narrowing to float.
    bool Number(size_t at, float least, float most, float* out)
    {
        const std::string& word = m_Words[at];
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != 0 || !std::isfinite(value) || value < least || value > most)
            return Fail("'" + word + "' is no number from " + std::to_string(least) + " to " + std::to_string(most));
        *out = float(value);
        return true;
    }

    // Goes through float, which holds whole numbers exactly up to 16777216, far above the section
    // and bin limits. "3.0" is accepted as 3.
    bool Whole(size_t at, uint32_t most, uint32_t* out)
    {
        float value = 0;
        if (!Number(at, 0, float(most), &value))
            return false;
        if (value != std::floor(value))
            return Fail("'" + m_Words[at] + "' is no whole number");
        *out = uint32_t(value);
        return true;
    }

    // Reads three words from at on, so the caller checks the word count first. The chain stops at
    // the first bad number, whose message is kept.
    bool Vector(size_t at, float least, float most, float* out)
    {
        return Number(at, least, most, &out[0]) && Number(at + 1, least, most, &out[1]) &&
               Number(at + 2, least, most, &out[2]);
    }

    // Looks only at nodes already stored, so a parent always comes before its children and no
    // cycle can form. BuildModel relies on this order when it looks up a node's parent group.
    bool KnownNode(const std::string& name)
    {
        if (name == "-")
            return true;
        for (const ModelNode& node : m_Current->Nodes)
            if (node.Name == name)
                return true;
        return Fail("no node '" + name + "' before this line");
    }

    bool Model()
    {
        if (m_Current != nullptr)
            return Fail("the model before has no 'end'");
        // Seven words are the required ones; the other six leave room for one of each option.
        if (!Count(7, 13))
            return false;
        if (m_Models->size() >= kMaxModels)
            return Fail("more than 1024 models");
        ModelSpec model;
        if (!Name(1, &model.Name) || !Name(2, &model.File))
            return false;
        if (m_Words[3] != "section" || m_Words[5] != "bin")
            return Fail(
                "'model' takes: name file section <n> bin <n> [tinted] [overlay] [blended] [textured] [lit] [private]");
        if (!Whole(4, kMaxSection, &model.Section) || !Whole(6, kMaxBin, &model.Bin))
            return false;
        for (size_t at = 7; at < m_Words.size(); ++at) {
            bool* option = m_Words[at] == "tinted"     ? &model.Tinted
                           : m_Words[at] == "overlay"  ? &model.Overlay
                           : m_Words[at] == "blended"  ? &model.Blended
                           : m_Words[at] == "textured" ? &model.Textured
                           : m_Words[at] == "lit"      ? &model.Lit
                           : m_Words[at] == "private"  ? &model.Private
                                                       : nullptr;
            if (option == nullptr)
                return Fail("'" + m_Words[at] +
                            "' is no model option ('tinted', 'overlay', 'blended', 'textured', 'lit' or 'private')");
            // The flags start false, so one already set means the option was repeated.
            if (*option)
                return Fail("the option '" + m_Words[at] + "' twice");
            *option = true;
        }
        // Files are written into the output folder by their bare names.
        const std::string& file = model.File;
        // Five characters is the shortest name with something before ".zef", such as "a.zef".
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".zef") != 0 ||
            file.find_first_of("/\\:") != std::string::npos || file[0] == '.')
            return Fail("the file '" + file + "' is no plain name ending in .zef");
        if (!m_Names.insert(model.Name).second)
            return Fail("a second model '" + model.Name + "'");
        if (!m_Files.insert(model.File).second)
            return Fail("a second model writes '" + model.File + "'");
        // The model is stored only after its checks have passed, and moved from only after both
        // sets have copied its strings.
        m_Models->push_back(std::move(model));
        m_Current = &m_Models->back();
        return true;
    }

    bool Node()
    {
        // Count alone would let 7 to 9 words through; the second test leaves 6 without a scale or
        // 10 with one.
        if (!Count(6, 10) || (m_Words.size() != 6 && m_Words.size() != 10))
            return Fail("'node' takes: name parent x y z [scale x y z]");
        if (m_Current->Nodes.size() >= kMaxNodes)
            return Fail("more than 256 nodes");
        ModelNode node;
        if (!Name(1, &node.Name) || !KnownNode(m_Words[2]) ||
            !Vector(3, -kMaxCoordinate, kMaxCoordinate, node.Position))
            return false;
        if (node.Name == "-")
            return Fail("'-' names the root");
        for (const ModelNode& other : m_Current->Nodes)
            if (other.Name == node.Name)
                return Fail("a second node '" + node.Name + "'");
        // The root is stored as an empty name, the key under which BuildModel keeps its root
        // group.
        node.Parent = m_Words[2] == "-" ? "" : m_Words[2];
        if (m_Words.size() == 10) {
            if (m_Words[6] != "scale")
                return Fail("'node' takes: name parent x y z [scale x y z]");
            if (!Vector(7, -kMaxCoordinate, kMaxCoordinate, node.Scale))
                return false;
        }
        m_Current->Nodes.push_back(std::move(node));
        return true;
    }

    bool Part()
    {
        if (m_Words.size() != 12 && m_Words.size() != 14)
            return Fail("'part' takes 11 words, or 13 with 'shader' and a name");
        if (m_Words.size() == 14 && m_Words[12] != "shader")
            return Fail("a part ends with its colour or with 'shader' and a name");
        if (m_Current->Parts.size() >= kMaxParts)
            return Fail("more than 256 parts");
        ModelPart part;
        if (!KnownNode(m_Words[1]))
            return false;
        part.Node = m_Words[1] == "-" ? "" : m_Words[1];
        if (m_Words[2] != "box" && m_Words[2] != "ball")
            return Fail("a part is a box or a ball");
        part.Ball = m_Words[2] == "ball";
        // Words 3 to 5 are the centre, 6 to 8 the size and 9 to 11 the colour. The lower limit on
        // size keeps every side above zero.
        if (!Vector(3, -kMaxCoordinate, kMaxCoordinate, part.Centre) || !Vector(6, 0.001f, kMaxCoordinate, part.Size) ||
            !Vector(9, 0, 1, part.Colour))
            return false;
        if (m_Words.size() == 14 && !Name(13, &part.Shader))
            return false;
        m_Current->Parts.push_back(part);
        return true;
    }

    bool Clip()
    {
        if (m_Words.size() != 3 && m_Words.size() != 8)
            return Fail("'clip' takes: name seconds [node move|turn|scale x|y|z from to]");
        if (m_Current->Clips.size() >= kMaxClips)
            return Fail("more than 1024 clips");
        ModelClip clip;
        if (!Name(1, &clip.Name) || !Number(2, 0.001f, kMaxClipSeconds, &clip.Seconds))
            return false;
        for (const ModelClip& other : m_Current->Clips)
            if (other.Name == clip.Name)
                return Fail("a second clip '" + clip.Name + "'");
        if (m_Words.size() == 8) {
            // Needed before KnownNode, which accepts "-".
            if (m_Words[3] == "-")
                return Fail("a clip moves a node, not the root");
            if (!KnownNode(m_Words[3]))
                return false;
            clip.Node = m_Words[3];
            const std::string& motion = m_Words[4];
            clip.Motion = motion == "move"    ? ClipMotion::Move
                          : motion == "turn"  ? ClipMotion::Turn
                          : motion == "scale" ? ClipMotion::Scale
                                              : ClipMotion::None;
            // None stands for an unknown word here, so a stored clip has None only when its line
            // had three words.
            if (clip.Motion == ClipMotion::None)
                return Fail("a clip moves, turns or scales");
            const std::string& axis = m_Words[5];
            if (axis != "x" && axis != "y" && axis != "z")
                return Fail("the axis is x, y or z");
            // The letters are consecutive, so x, y and z give 0, 1 and 2.
            clip.Axis = uint32_t(axis[0] - 'x');
            // Clip keys are half-precision floats.
            if (!Number(6, -60000, 60000, &clip.From) || !Number(7, -60000, 60000, &clip.To))
                return false;
        }
        m_Current->Clips.push_back(clip);
        return true;
    }

    std::vector<ModelSpec>* m_Models;
    std::string* m_Error;
    // Points into *m_Models, so the vector must not reallocate while a model is open.
    ModelSpec* m_Current = nullptr;
    std::vector<std::string> m_Words;
    // Unique across the whole manifest, while node and clip names need only differ within their
    // model.
    std::set<std::string> m_Names, m_Files;
    size_t m_Number = 0;
};

} // namespace

// Replaces what *models held and leaves it empty on failure. *error is written only on failure.
// Empty text succeeds with no models.
bool ReadModelManifest(const std::string& text, std::vector<ModelSpec>* models, std::string* error)
{
    models->clear();
    models->reserve(kMaxModels); // the reader keeps a pointer to the model being read
    Reader reader(models, error);
    size_t number = 0, start = 0;
    while (start < text.size()) {
        // A last line without a newline still counts: in "a\nb" the second search finds nothing,
        // end becomes 3, and start becomes 4, which ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Drops the carriage return of a CRLF ending, so that it does not count towards the line's
        // length.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!reader.Line(++number, line)) {
            models->clear();
            return false;
        }
        start = end + 1;
    }
    if (!reader.Finish()) {
        models->clear();
        return false;
    }
    return true;
}
