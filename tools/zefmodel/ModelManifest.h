#pragma once
// The model manifest: a text description of the game's simple models, read by zefmodel. One
// model is a few coloured boxes and balls hung on named nodes, with named clips of fixed
// lengths that move, turn or scale a node. Lines (words separated by blanks, "#" starts a
// comment):
//
//   model <resource name> <file> section <n> bin <n> [tinted] [overlay] [blended] [textured] [lit]
//         [private]
//                                                          starts a model
//   node  <name> <parent or -> <x> <y> <z> [scale <x> <y> <z>]
//   part  <node or -> box|ball <x> <y> <z> <width> <height> <depth> <red> <green> <blue> [shader <name>]
//   clip  <name> <seconds> [<node> move|turn|scale x|y|z <from> <to>]
//   end                                                    ends the model
//
// Nodes are groups with a transform; a "locator" is a node without parts. A part with a shader
// name is drawn with a shader of that name, of its own, that the game finds by the name to swap
// (the Grib's hands, which gloves replace); the parts of a node that name one shader make one
// shape, whatever their colours, so that the swap takes them all (the shader's material has the
// first one's colour); the other parts share one shader per colour. A clip without a motion still
// has its length. Colours are 0 to 1; turns are in radians. Models are drawn unlit in their
// parts' colours, a "lit" one by the lights the game gives its instances (the mesh table's
// lighting flag), in its materials' colours; a "private" model's instances each have their own
// shapes and shaders (the mesh table's private-shader flag), so that the game may change one
// instance's without changing the others' (a Grib's gloves); a "tinted" model is drawn in one colour per instance that
// the game sets (the mesh table's instance-colour flag), as the HUD's team flags are. An "overlay" model is drawn over
// whatever is already on the screen, without depth test or depth writes, as the HUD's pieces are over the world. A
// "blended" model is see-through by its colour's alpha (the mesh table's transparency flag): drawn after the solid
// world, tested against its depth but not writing any, so that a tinted one fades with the alpha the game gives it, as
// the Grib's shadow blobs do. A "textured" model's boxes carry texture coordinates, each face spanning the whole
// picture upright, for a picture the game puts on the model (the HUD's flag shows its team's flag so).
//
// The reader checks everything: known words, counts of words, numbers that are finite and in
// range, names that are unique within their model, parents and nodes that exist, at most
// kMaxModels models of at most kMaxNodes nodes, kMaxParts parts and kMaxClips clips. A manifest
// it refuses gives false and one line saying where and why.
#include <cstdint>
#include <string>
#include <vector>

struct ModelNode
{
    std::string Name;
    std::string Parent; // empty: the model's root
    float Position[3] = {0, 0, 0};
    float Scale[3] = {1, 1, 1};
};

struct ModelPart
{
    std::string Node; // empty: the model's root
    bool Ball = false;
    float Centre[3] = {0, 0, 0};
    float Size[3] = {1, 1, 1};
    float Colour[3] = {1, 1, 1};
    std::string Shader; // empty: the model's shader of the colour
};

enum class ClipMotion
{
    None,
    Move,
    Turn,
    Scale,
};

struct ModelClip
{
    std::string Name;
    float Seconds = 0;
    std::string Node;
    ClipMotion Motion = ClipMotion::None;
    uint32_t Axis = 0;
    float From = 0, To = 0;
};

struct ModelSpec
{
    std::string Name;
    std::string File;
    uint32_t Section = 0;
    uint32_t Bin = 0;
    bool Tinted = false;   // one colour per instance, set by the game
    bool Overlay = false;  // drawn over the screen's depth
    bool Blended = false;  // blended by its colour's alpha, without depth writes
    bool Textured = false; // boxes carry texture coordinates for a picture the game sets
    bool Lit = false;      // drawn by the lights the game gives its instances
    bool Private = false;  // each instance has its own shapes and shaders
    std::vector<ModelNode> Nodes;
    std::vector<ModelPart> Parts;
    std::vector<ModelClip> Clips;
};

constexpr size_t kMaxModels = 1024;
constexpr size_t kMaxNodes = 256;
constexpr size_t kMaxParts = 256;
constexpr size_t kMaxClips = 1024;
constexpr float kMaxCoordinate = 100000.0f;
constexpr float kMaxClipSeconds = 600.0f;
constexpr uint32_t kMaxSection = 454;
constexpr uint32_t kMaxBin = 255;

// Reads a manifest's text. On failure *error says where and why ("line 12: ...").
bool ReadModelManifest(const std::string& text, std::vector<ModelSpec>* models, std::string* error);
