#pragma once
// The landscape picker's picture of a generated landscape: the pieces the current generator laid
// out, seen from straight above over the square they span, each texel coloured by the height of the
// highest piece covering it (greens low, rock high), lit from the top left, with a dark rim where
// land meets the clear sea. The box shows it in its frame in place of a picture file. Presentation
// only: it reads the generator's layout and changes nothing. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"

#include <cstdint>
#include <vector>

class RandomLandGeneratorService;

// The bitmap resource the picture is shown through.
inline constexpr const char* kZNFE_LandscapePreviewPicture = "FE.LandscapePreview";
// The picture's side in texels.
inline constexpr uint32_t kZNFE_LandscapePreviewSide = 64;

// Draws the picture, side x side texels of red, green, blue and alpha, rows from the top (north,
// -z, at the top); all clear when the generator laid nothing out. The side is cut to 1 .. 256.
std::vector<uint8_t> ZNFE_DrawLandscapePreview(const RandomLandGeneratorService& generator, uint32_t side);
// Puts such a picture into the bitmap resource the instance shows. E_POINTER without an instance,
// E_INVALIDARG when the texels do not make a square picture of that side.
ZefResult ZNFE_ShowLandscapePreview(const GraphicalInstanceHolder& picture, uint32_t side,
                                    const std::vector<uint8_t>& rgba);
