#pragma once
// The landscape picker's picture of a generated landscape: the hills the generator raised on the
// heightmap and the pieces it laid out, seen from straight above over the square they span, each
// texel coloured by the height of the highest ground there (greens low, rock high), lit from the top
// left, with a dark rim where land meets the clear sea. The box shows it in its frame in place of a
// picture file. Presentation only: it reads the generator's layout and the heightmap and changes
// nothing. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"

#include <cstdint>
#include <vector>

class HeightmapLogicEntity;
class RandomLandGeneratorService;

// The bitmap resource the picture is shown through.
inline constexpr const char* kZNFE_LandscapePreviewPicture = "FE.LandscapePreview";
// The picture's side in texels.
inline constexpr uint32_t kZNFE_LandscapePreviewSide = 64;

// Draws the picture, side x side texels of red, green, blue and alpha, rows from the top (north,
// -z, at the top); all clear when the generator laid nothing out and the heightmap (may be null)
// holds no hills. The side is cut to 1 .. 256.
std::vector<uint8_t> ZNFE_DrawLandscapePreview(const RandomLandGeneratorService& generator, uint32_t side,
                                               const HeightmapLogicEntity* heightmap = nullptr);
// Puts such a picture into the bitmap resource the instance shows. E_POINTER without an instance,
// E_INVALIDARG when the texels do not make a square picture of that side.
ZefResult ZNFE_ShowLandscapePreview(const GraphicalInstanceHolder& picture, uint32_t side,
                                    const std::vector<uint8_t>& rgba);
