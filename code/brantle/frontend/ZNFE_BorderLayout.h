#pragma once
// The geometry of the shape frames, apart from any scene graph: where the grid points of a frame
// go for a wanted size, and which texels of its image each vertex samples. A frame is a grid of
// points, G columns by R rows, listed left to right and top to bottom; each grid cell, row by row
// from the top-left, adds the triangles (top-left, bottom-right, bottom-left) and (top-left,
// top-right, bottom-right), every vertex with its own texture coordinate. The frame resources
// build their triangle lists from the texels, and the frames' layouts move the vertices.
#include <cstdint>
#include <vector>

// How a frame's shape is laid out and textured.
enum class ZNFE_FrameShape : uint8_t
{
    Paper,
    NamePlate,
    List,
    TextStrip,
    Charcoal,
    // One stretched quad of the whole image (buttons, memory cards).
    WholeImage,
    // One stretched quad of one of the four 128-texel icons of the navigation image.
    NavStart,
    NavTick,
    NavBack,
    NavCross,
    PageArrow,
    Armoury,
};

struct ZNFE_FrameGrid
{
    uint32_t Columns = 0;
    uint32_t Rows = 0;
    float X[4] = {};
    float Y[5] = {};
    // The half extents the frame came out at; the bounding box is (-W, -H)..(W, H).
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
};

// The grid columns and rows of a shape (4 x 4, 4 x 2, 4 x 5 or 2 x 2).
void ZNFE_FrameGridSize(ZNFE_FrameShape shape, uint32_t* columns, uint32_t* rows);
// Vertices of the shape's triangle list: six per grid cell.
uint32_t ZNFE_FrameVertexCount(ZNFE_FrameShape shape);
// The grid point (column, row) a vertex of the triangle list stands on.
void ZNFE_FrameVertexPoint(ZNFE_FrameShape shape, uint32_t vertex, uint32_t* column, uint32_t* row);

// Lays a frame out to half extents (w, h): margin is the item's border size, exact asks the frame
// to hug the size instead of padding round it.
ZNFE_FrameGrid ZNFE_LayoutFrameGrid(ZNFE_FrameShape shape, float w, float h, float margin, bool exact);

struct ZNFE_Texel
{
    float X;
    float Y;
};
// The texel (of a 256 x 256 image, y from the top) of every vertex, in vertex order. The parameter
// picks the band of a list ("Orange") and the icon of a page arrow (its first character).
std::vector<ZNFE_Texel> ZNFE_FrameTexels(ZNFE_FrameShape shape, const char* parameter);
