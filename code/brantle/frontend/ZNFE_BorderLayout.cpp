/*
 * Does the arithmetic of the frames and keeps no state between calls. One half turns a wanted size
 * into grid lines, the other gives the texel each vertex samples. ZNFE_FrameVertexPoint ties them
 * together: the texels are listed in its vertex order when a resource is built, and the frame's
 * Layout later moves the vertices in that same order. A new shape therefore needs matching entries
 * in the grid size, the layout and the texels.
 */
#include "code/brantle/frontend/ZNFE_BorderLayout.h"

#include <algorithm>
#include <cstring>

namespace {

bool BorderLayoutIsQuad(ZNFE_FrameShape shape)
{
    switch (shape) {
    case ZNFE_FrameShape::Charcoal:
    case ZNFE_FrameShape::WholeImage:
    case ZNFE_FrameShape::NavStart:
    case ZNFE_FrameShape::NavTick:
    case ZNFE_FrameShape::NavBack:
    case ZNFE_FrameShape::NavCross:
    case ZNFE_FrameShape::PageArrow:
        return true;
    default:
        return false;
    }
}

// A nine-slice grid with corners of size c on every side, or the bottom corner cb.
void BorderLayoutNineSlice(ZNFE_FrameGrid& g, float w, float h, float c, float bottom)
{
    // With w = 100, h = 50 and both corners 20, X is -100, -80, 80, 100 and Y is 50, 30, -30, -50.
    // The inner lines would cross if w were below c or 2h below c + bottom, so the callers enforce
    // minimum sizes first.
    g.X[0] = -w;
    g.X[1] = -w + c;
    g.X[2] = w - c;
    g.X[3] = w;
    g.Y[0] = h;
    g.Y[1] = h - c;
    g.Y[2] = bottom - h;
    g.Y[3] = -h;
}

struct BorderLayoutRect
{
    float Left, Right, Top, Bottom;
};

// The cells of the kinds textured by cell rectangles, row by row; false for the grid-point kinds.
bool BorderLayoutCells(ZNFE_FrameShape shape, const char* parameter, std::vector<BorderLayoutRect>* cells)
{
    // Each list must hold exactly one rectangle per grid cell (3 for the strip, 12 for the
    // armoury, 1 for a quad), because ZNFE_FrameTexels indexes it by cell without a check.
    switch (shape) {
    case ZNFE_FrameShape::TextStrip:
        *cells = {{4, 30, 1, 63}, {81, 247, 1, 63}, {40, 71, 1, 63}};
        return true;
    // Four rows of three cells. The centre art is split at y = 138.5 between the two middle rows,
    // so it runs on unbroken across them.
    case ZNFE_FrameShape::Armoury:
        *cells = {{128, 151, 18, 41},     {1, 255, 195, 218}, {155, 179, 18, 41}, {3, 26, 3, 189},
                  {118, 189, 88, 138.5f}, {59, 83, 3, 189},   {30, 53, 3, 189},   {118, 189, 138.5f, 189},
                  {88, 112, 3, 189},      {128, 151, 45, 71}, {1, 255, 227, 253}, {155, 179, 45, 71}};
        return true;
    case ZNFE_FrameShape::WholeImage:
        *cells = {{0, 256, 0, 256}};
        return true;
    case ZNFE_FrameShape::Charcoal:
        *cells = {{0, 256, 0, 32}};
        return true;
    case ZNFE_FrameShape::NavStart:
        *cells = {{0, 128, 0, 128}};
        return true;
    case ZNFE_FrameShape::NavTick:
        *cells = {{128, 256, 0, 128}};
        return true;
    case ZNFE_FrameShape::NavBack:
        *cells = {{0, 128, 128, 256}};
        return true;
    case ZNFE_FrameShape::NavCross:
        *cells = {{128, 256, 128, 256}};
        return true;
    case ZNFE_FrameShape::PageArrow: {
        // A null parameter ends in the default cell, the same one the digit 5 picks.
        const char first = parameter != nullptr ? parameter[0] : '\0';
        switch (first) {
        case '0':
            *cells = {{0, 64, 64, 128}};
            break;
        case '1':
            *cells = {{64, 128, 64, 128}};
            break;
        case '2':
            *cells = {{128, 192, 64, 128}};
            break;
        case '3':
            *cells = {{0, 64, 0, 64}};
            break;
        case '4':
            *cells = {{64, 128, 0, 64}};
            break;
        default:
            *cells = {{128, 192, 0, 64}};
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void ZNFE_FrameGridSize(ZNFE_FrameShape shape, uint32_t* columns, uint32_t* rows)
{
    uint32_t c = 4;
    uint32_t r = 4;
    if (shape == ZNFE_FrameShape::TextStrip)
        r = 2;
    else if (shape == ZNFE_FrameShape::Armoury)
        r = 5;
    else if (BorderLayoutIsQuad(shape))
        c = r = 2;
    if (columns != nullptr)
        *columns = c;
    if (rows != nullptr)
        *rows = r;
}

uint32_t ZNFE_FrameVertexCount(ZNFE_FrameShape shape)
{
    uint32_t c = 0;
    uint32_t r = 0;
    ZNFE_FrameGridSize(shape, &c, &r);
    return 6 * (c - 1) * (r - 1);
}

void ZNFE_FrameVertexPoint(ZNFE_FrameShape shape, uint32_t vertex, uint32_t* column, uint32_t* row)
{
    uint32_t columns = 0;
    ZNFE_FrameGridSize(shape, &columns, nullptr);
    // In the armoury grid (4 columns), vertex 40 is in cell 6, which is cell column 0 of cell row
    // 2. Its place in the cell is 4, the top-right corner, so it stands on column 1, row 2.
    const uint32_t cell = vertex / 6;
    const uint32_t cellColumn = cell % (columns - 1);
    const uint32_t cellRow = cell / (columns - 1);
    // (top-left, bottom-right, bottom-left), (top-left, top-right, bottom-right)
    static const uint8_t kRight[6] = {0, 1, 0, 0, 1, 1};
    static const uint8_t kDown[6] = {0, 1, 1, 0, 0, 1};
    *column = cellColumn + kRight[vertex % 6];
    *row = cellRow + kDown[vertex % 6];
}

ZNFE_FrameGrid ZNFE_LayoutFrameGrid(ZNFE_FrameShape shape, float w, float h, float margin, bool exact)
{
    ZNFE_FrameGrid g;
    ZNFE_FrameGridSize(shape, &g.Columns, &g.Rows);
    switch (shape) {
    case ZNFE_FrameShape::Paper:
        // The margin may not exceed the smaller half extent. For w = 30, h = 10 and margin 15 it
        // becomes 10, and the padded frame comes out at 60 by 40.
        if (w < margin || h < margin)
            margin = std::min(w, h);
        if (!exact) {
            w += 20.0f;
            h += 20.0f;
        }
        w += margin;
        h += margin;
        // Keeps the 20-unit corners from overlapping. An exact w of 5 with no margin becomes 21,
        // which puts the inner lines at -1 and 1 instead of crossed.
        if (w < 20.0f)
            w = 21.0f;
        if (h < 20.0f)
            h = 21.0f;
        BorderLayoutNineSlice(g, w, h, 20.0f, 20.0f);
        break;
    case ZNFE_FrameShape::NamePlate:
        if (w < margin || h < margin)
            margin = std::min(w, h);
        if (!exact) {
            w += 11.0f;
            h += 14.5f;
        }
        w += margin;
        h += margin;
        if (w < 11.0f)
            w = 12.0f;
        // 14.5 is half of the 11-unit top and 18-unit bottom together, the height at which the
        // inner lines meet.
        if (h < 14.5f)
            h = 15.5f;
        BorderLayoutNineSlice(g, w, h, 11.0f, 18.0f);
        break;
    case ZNFE_FrameShape::List: {
        float c = margin != 0.0f ? margin : 12.0f;
        // The corner shrinks with a small list: h = 8 with the default 12 gives c = 8, and padding
        // then makes h 16, with lines at 16, 8, -8, -16.
        if (w < c || h < c)
            c = std::min(w, h);
        if (!exact) {
            w += c;
            h += c;
        }
        BorderLayoutNineSlice(g, w, h, c, c);
        break;
    }
    case ZNFE_FrameShape::TextStrip: {
        float s = 0.0f;
        if (exact) {
            if (2.0f * w < 58.0f)
                w = 29.0f;
            if (2.0f * h < 34.0f)
                h = 17.0f;
            margin = 0.0f;
            s = 2.0f * h / 62.0f;
        } else {
            // Scales the strip so that its inside holds the text: of the art's 62 units, 19 and 14
            // are edges and 29 remain. For h = 14.5 and no margin, s is 1 and h grows by 16.5 to
            // 31, the full 62 units high.
            s = 2.0f * (h + margin) / 29.0f;
            w += (27.0f * s + 30.0f * s) / 2.0f;
            h += (19.0f * s + 14.0f * s) / 2.0f;
        }
        // e and f slide the whole strip without changing its size; at s = 1 they are -3 and, when
        // not exact, -4.
        const float e = 27.0f * s - 30.0f * s;
        const float f = 14.0f * s - 19.0f * s + (exact ? 0.0f : 1.0f);
        g.X[0] = -w + e;
        g.X[1] = -w + 27.0f * s + margin + e;
        g.X[2] = w - (30.0f * s + margin) + e;
        g.X[3] = w + e;
        g.Y[0] = h + f;
        g.Y[1] = -h + f;
        break;
    }
    case ZNFE_FrameShape::Charcoal:
        if (exact) {
            if (2.0f * w < 5.0f)
                w = 2.5f;
            if (2.0f * h < 5.0f)
                h = 2.5f;
        } else {
            w = w * 1.15f;
            h = h * 1.5f;
        }
        g.X[0] = -w;
        g.X[1] = w;
        g.Y[0] = h;
        g.Y[1] = -h;
        break;
    case ZNFE_FrameShape::Armoury: {
        // The minimums leave 2 units between the fixed edges, which take 47 across and 49 down.
        if (2.0f * w < 49.0f)
            w = 24.5f;
        if (2.0f * h < 51.0f)
            h = 25.5f;
        float dx = 0.0f;
        float dy = 0.0f;
        if (!exact) {
            w += 23.5f;
            h += 24.5f;
            dx = -1.0f;
            dy = -3.0f;
        }
        g.X[0] = -w + dx;
        g.X[1] = g.X[0] + 23.0f;
        g.X[2] = g.X[1] + (2.0f * w - 47.0f);
        g.X[3] = g.X[2] + 24.0f;
        // The two middle rows share equally what the 23-unit top and 26-unit bottom leave. At h =
        // 25.5, q is 1 and the lines without a shift are 25.5, 2.5, 1.5, 0.5, -25.5.
        const float q = (2.0f * h - 49.0f) / 2.0f;
        g.Y[0] = h + dy;
        g.Y[1] = g.Y[0] - 23.0f;
        g.Y[2] = g.Y[1] - q;
        g.Y[3] = g.Y[2] - q;
        g.Y[4] = g.Y[3] - 26.0f;
        break;
    }
    default:
        // Buttons, navigation and the rest: the size as given; margin and exact play no part.
        g.X[0] = -w;
        g.X[1] = w;
        g.Y[0] = h;
        g.Y[1] = -h;
        break;
    }
    g.HalfWidth = w;
    g.HalfHeight = h;
    return g;
}

std::vector<ZNFE_Texel> ZNFE_FrameTexels(ZNFE_FrameShape shape, const char* parameter)
{
    const uint32_t count = ZNFE_FrameVertexCount(shape);
    std::vector<ZNFE_Texel> texels(count);
    std::vector<BorderLayoutRect> cells;
    const bool byCell = BorderLayoutCells(shape, parameter, &cells);
    uint32_t columns = 0;
    ZNFE_FrameGridSize(shape, &columns, nullptr);
    for (uint32_t v = 0; v < count; ++v) {
        uint32_t c = 0;
        uint32_t r = 0;
        ZNFE_FrameVertexPoint(shape, v, &c, &r);
        if (byCell) {
            const uint32_t cell = v / 6;
            const uint32_t cellColumn = cell % (columns - 1);
            const uint32_t cellRow = cell / (columns - 1);
            const BorderLayoutRect& rect = cells[cell];
            // The vertex is on the right or lower side of its cell when its grid point lies past
            // the cell's own index. Vertices on one grid point can thus sample different texels:
            // on the text strip's column 1, cell 0 ends at 30 while cell 1 starts at 81.
            texels[v].X = c > cellColumn ? rect.Right : rect.Left;
            texels[v].Y = r > cellRow ? rect.Bottom : rect.Top;
            continue;
        }
        if (shape == ZNFE_FrameShape::Paper) {
            // The outer steps are 20 texels, the size of the laid-out corners, so the corners are
            // not stretched.
            static const float kU[4] = {4, 24, 231, 251};
            static const float kV[4] = {5, 25, 230, 250};
            texels[v] = {kU[c], kV[r]};
        } else if (shape == ZNFE_FrameShape::NamePlate) {
            // The art lies turned in the image: rows run along x.
            static const float kU[4] = {204, 215, 235, 253};
            static const float kV[4] = {189, 178, 13, 2};
            texels[v] = {kU[r], kV[c]};
        } else {
            static const float kU[4] = {3, 15, 49, 61};
            // The outer steps of 12 texels match the list's default corner. Orange uses the band
            // 32 texels lower; a null or different parameter gives the upper one.
            static const float kV[4] = {1, 13, 19, 31};
            const bool orange = parameter != nullptr && std::strcmp(parameter, "Orange") == 0;
            texels[v] = {kU[c], (orange ? 32.0f : 0.0f) + kV[r]};
        }
    }
    return texels;
}
