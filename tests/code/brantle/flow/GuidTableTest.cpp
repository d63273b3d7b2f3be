// Every GUID the engine and the game give a class or an interface, as the data and the peers
// know them: a class found by name, an interface by its constant.
#include "engine/kernel/app/XAppRenderManager.h"
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/kernel/script/XLuaDbLibrary.h"
#include "engine/kernel/script/XLuaFuncLibrary.h"
#include "engine/kernel/script/XLuaIoLibrary.h"
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/kernel/script/XLuaMathLibrary.h"
#include "engine/kernel/script/XLuaStringLibrary.h"
#include "engine/kernel/script/XLuaTabLibrary.h"
#include "engine/kernel/script/XLuaZefLibrary.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XDxFieldManager.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/zip/XZipManager.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/display/XCamera.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Writes a GUID in the form the tables below use: upper-case hex in groups of 8, 4, 4, 4 and 12
// digits, with hyphens and no braces. Both tests compare these strings instead of raw bytes, so a
// failure prints two GUIDs that can be read and searched for. The price is that the form matters:
// a change of letter case or punctuation here would make every row of both tables fail.
std::string Text(const ZefGuid& g)
{
    // The text takes 32 hex digits and 4 hyphens, 36 characters, and 37 bytes with the terminator,
    // so 40 is enough. A form with braces would need 39.
    char text[40];
    // The first three fields are printed as whole numbers and the last eight bytes one at a time,
    // with a hyphen after the second. For XCamera that is FFE4C5F7, 607D and 4DAC, then 9B CC,
    // then 95 38 B4 09 CF B7. The zero padding is needed to keep every group at its full width:
    // XTexCoord2fSet starts with 00F8A32F and would otherwise print as F8A32F, and each zero byte
    // would shrink to a single digit.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // The return type turns the local buffer into a string of its own, so nothing points into the
    // buffer once the function has returned.
    return text;
}

// One row of the class table: a name to look up at run time and the GUID text the class found must
// give. The row holds no C++ reference to the class, so the compiler can't catch a wrong name; the
// test does, when the lookup finds nothing.
struct ClassGuid
{
    // Passed to the lookup as it stands and also printed when a check on the row fails, which is
    // what identifies the row in the test's output.
    const char* Name;
    // Compared character by character with what Text returns, so it has to be upper case,
    // hyphenated and without braces. The right GUID typed in lower case would still fail.
    const char* Guid;
};

// The rows are in plain character order, where capitals and digits come before lower-case letters:
// XBinSelector stands before XBinaryObjectIn, and XD3dSpotLight before XDataBank. The test doesn't
// depend on the order, but it makes a doubled or absent name easy to spot. The test walks this
// table and not the registered classes, so a new class is checked only once it has a row here.
// Several of these GUIDs, such as those of XCamera and XScriptService, appear again in the
// interface test, and both places have to agree.
const ClassGuid kClassGuids[] = {
    {"BaseTask", "E649A864-5DDF-4238-943D-9079B27E2AA6"},
    {"Entity", "4A9C4CF0-F085-4FDC-A61F-29AEB82F48E8"},
    {"InputMapper", "D45F8D79-038A-414D-9F5D-DE6467A28BF6"},
    {"InputService", "6D248ABC-FBF8-409E-93C9-A40B15E64470"},
    {"LogicEntity", "732D1A3E-98F5-4209-BE83-647398483A2D"},
    {"MessageRegistrationService", "D095A726-8438-4EA3-ABCE-547D4ECE246F"},
    {"Service", "79E50508-763E-46AD-B5E7-999A7F35D00C"},
    {"TaskManager", "5A6E6562-6D68-4001-BB0A-D80E480AE8E2"},
    {"TimerService", "CC7C97E6-F98A-4B53-87D5-8278A742CD04"},
    {"XAlphaTest", "75287369-18AD-4F7B-A462-578E6409DCDD"},
    {"XAnimChannel", "A30A4D28-1B58-4E94-BA56-116B8FE56C60"},
    {"XAnimClip", "8DD2E4F6-99E2-4C1E-9070-4498B8F57723"},
    {"XAnimClipLibrary", "FFC0E26A-719A-4819-9779-47CCF9BEF3B2"},
    {"XAnimClipLibraryData", "253EAF0A-F501-4453-88E3-643BF0B79745"},
    {"XAnimInfo", "14624473-D780-41E2-A511-FFB1086D7520"},
    {"XAnimInstance", "D2049281-6CDC-4A5D-B381-00FBFAE67494"},
    {"XAnimScheduler", "FC69321E-4514-4E4C-8FD9-5A20E9AED62F"},
    {"XAttribute", "8CB8D55A-66B7-4FC6-8635-E74C3CEC029B"},
    {"XAttributeMap", "4CF6F042-9E52-4010-91BF-13B82E02E802"},
    {"XAudioManager", "4D84B9A9-5D99-468C-A5CF-CE0344A0128F"},
    {"XBillboardSpriteSet", "4985D553-9683-4548-AAC6-A3C71E896C68"},
    {"XBinModifier", "E23BC99B-DF77-4542-9F75-BE560952B306"},
    {"XBinSelector", "D6A2E9C4-C341-496C-80B7-BE5DD0F3739B"},
    {"XBinaryObjectIn", "5CA7F4A6-57EB-4EE2-B20A-79D64613D9A4"},
    {"XBinaryObjectOut", "94CF4788-297E-4A14-8672-83CEE7075A92"},
    {"XBlendModeGL", "EF995274-86AA-4002-975C-DE2B248ABFE7"},
    {"XBone", "0D0FFE87-0BED-47A4-A5EF-72E1F7496954"},
    {"XBufferedStream", "11B5B7AD-7476-422B-BDFB-7638E165781E"},
    {"XCamera", "FFE4C5F7-607D-4DAC-9BCC-9538B409CFB7"},
    {"XChildSelector", "8E446EEA-06D9-4573-ABD0-99632618C817"},
    {"XCloudShader", "A89E43AF-A379-4774-AA6E-8259757E3FB7"},
    {"XCollisionData", "A5B702B6-4871-4065-8252-01117916FC0C"},
    {"XCollisionGeometry", "F61BF2D7-F882-4CDF-8893-3AA84AE16022"},
    {"XColor4444Set", "CC1DD5A5-2B77-44AC-8839-E5A638D373E1"},
    {"XColor4fSet", "76FE9FF8-21EB-4EF6-97AF-8321148906A9"},
    {"XColor4ubSet", "1E96CAA0-6108-4256-9425-BB3D0075970B"},
    {"XColorResourceDetails", "7804BA7B-C6FD-4E8E-AFFF-8E266B6A5544"},
    {"XColorSet", "7245A8DC-FC83-4375-BC62-5D6A2E48B277"},
    {"XConstColorSet", "BD86901B-845C-41BD-8FAF-0F352AE66A3C"},
    {"XContainer", "5E1CD446-48A3-44FE-A55A-E247B8F5E713"},
    {"XContainerResourceDetails", "E0B6BF20-F80B-4329-B6EB-1998ED8AEC1F"},
    {"XContainerSelector", "D57E1573-5A42-4FA8-ADA1-2766A590834C"},
    {"XCoord3fSet", "896D8D3E-E9DE-42B1-ACD0-33B0249B2838"},
    {"XCoord3psSet", "AA403EC1-F3A6-4A4E-AD32-E8600EC7AF5D"},
    {"XCoord3sSet", "FA0A3268-9312-4824-B0F9-91C5201BEA73"},
    {"XCoord3sSet_1uScale", "C327099F-7DE0-462A-8F17-9D9D64DF976A"},
    {"XCoord3sSet_4fScale", "6CA85B5A-23E2-40F1-B000-BF667408DF49"},
    {"XCoord4fSet", "4F48566F-2A7D-4F04-B189-4853F42E2CC3"},
    {"XCoord4psSet", "8BAF0309-5B3E-42A2-9B4E-955E9FBB5619"},
    {"XCoord4sSet", "239614D3-B6C3-4265-BA18-D72D684D7859"},
    {"XCoordSet", "3F6F9329-3368-46C9-8C1F-5D7068E5B6FB"},
    {"XCore", "342A9484-87C8-4D47-B5A2-76A71267E169"},
    {"XCubeTextureMap", "DAB2F571-6D05-4186-BA9E-D74561D7CD7F"},
    {"XCullFace", "37466FD7-03E7-45DD-A426-5741C759724A"},
    {"XD3dSpotLight", "EDB3D1D6-2054-4413-9A7F-7B8BF3FC5E64"},
    {"XDataBank", "93E661AC-D941-442A-A18E-E99B795879DC"},
    {"XDepthSpriteSet", "47C81F60-A115-446C-8973-13F1746DB8F3"},
    {"XDepthTest", "60FE094A-07FC-4715-9A3C-3C625A2BBB3A"},
    {"XDetail", "1FCCBA77-C894-4FAC-A5A3-A3F99D2E91C9"},
    {"XDetailObjectsData", "110A17B3-B61F-4D34-B553-C46C14630BA7"},
    {"XDetailSwitch", "F5E7812F-0355-4BED-ABBE-84644A893305"},
    {"XDirectionalLight", "B55FB36A-D16D-4CA2-9AB0-04347D45EC19"},
    {"XDisplayList", "79CFC642-E57F-469B-8C47-8A7EA890A8EE"},
    {"XDrawMask", "CACB6632-BBE6-480D-B329-DFAE521D0A57"},
    {"XDxFieldManager", "3FDEFA5A-DE21-4416-8F2F-2CE0EDA3902E"},
    {"XEnvironmentMapShader", "A8D20124-65FB-4EC2-AFCC-2C96BED783BD"},
    {"XExpandedAnimInfo", "2D480BE2-E5E7-4B69-B028-607F5A52C870"},
    {"XExternalReference", "C3F194F2-F890-4ED9-AC21-3FCB02FA051D"},
    {"XFillMode", "8534B6B6-BF3C-4302-AEB3-8D7A49F0A0C6"},
    {"XFloatResourceDetails", "08889D5F-8039-4CEA-BA5B-9C059AC0570E"},
    {"XFog", "279DB758-4C1A-4601-9FC7-C0F9A44B7B0F"},
    {"XFortsExportedData", "8304C83C-35AD-4D23-9D15-23E5EF711E64"},
    {"XGenericTextureGen", "127D47DA-456A-45E4-82D4-368E571C23E3"},
    {"XGeoSet", "F1337197-F57E-4ACB-9770-63794A52DEAE"},
    {"XGeometry", "5B23F9B9-EF3F-4DE0-B7A9-87367921A69D"},
    {"XGraphSet", "64BF3D0B-3941-40BB-B179-8F882D14449B"},
    {"XGroup", "DED0CDAE-4DB7-42E2-84A7-8BC056730BA7"},
    {"XIgnoreVertexAlpha", "F4340E48-56AC-43A3-A82B-64E3FAD9FEC7"},
    {"XImage", "963FBF22-3230-4C89-A440-9566FEC7DAA4"},
    {"XImage3D", "46C978A7-A263-4D3B-91EC-D2478C46DBDD"},
    {"XIndexArray", "4F350A17-ED9F-4048-A5A2-7D1B9DBC594A"},
    {"XIndexSet", "3980830B-1963-43FA-B753-116C5DA74C16"},
    {"XIndexSet8", "2AFBF81A-E13E-4920-8FA6-B813E68835A3"},
    {"XIndexedGeoSet", "7DD1BB1B-5A50-4266-BFD6-9C66CB7EEA47"},
    {"XIndexedLineSet", "9CAEDA2D-4FC6-4102-917B-977A8AD8EBC2"},
    {"XIndexedLineStripSet", "F0EE677B-511C-4502-83EC-813BBD139CEC"},
    {"XIndexedPointSet", "1B25041E-C557-42B7-A4CA-5FC07DD35DDC"},
    {"XIndexedQuadSet", "3C4A9FAF-2AF3-487C-AC37-38436180A595"},
    {"XIndexedTriangleFanSet", "D7697586-71C9-4A44-9167-166631AC7B92"},
    {"XIndexedTriangleSet", "99504FA1-C2D2-4E88-972C-38194B782488"},
    {"XIndexedTriangleStripSet", "F9EA3152-F471-4189-9AA5-3E374C0355CD"},
    {"XInputDevice", "44C18B1F-9378-4F41-8EC4-426B8BD17AC0"},
    {"XInputDeviceManager", "DF0B6ECB-C560-49A4-88C9-68E4C520F2A2"},
    {"XInputDeviceManagerDx", "6A560EEB-08AC-41E5-816F-9087ABF7A764"},
    {"XIntResourceDetails", "7D889B8D-2C14-445E-961F-5E0E5520416A"},
    {"XInteriorNode", "8BE307A9-B705-4753-9D80-55F01B2122F8"},
    {"XJointTransform", "2752EA87-BAD4-48EC-AF92-86470A92B186"},
    {"XJoystickDeviceDx", "80699025-5511-4BBD-BEDD-911EF09A1A33"},
    {"XKeyboardDeviceDx", "D2ECE927-CDB0-4455-A5CE-F690FAC9F453"},
    {"XLight", "F067D53F-C570-4ED5-BA90-70E3D9A52D6D"},
    {"XLightGrid", "36AF52AF-A8F3-4BAC-8A98-3D609BA925DA"},
    {"XLightScope", "E2C2CED7-C0A6-48B3-8E2F-596B71FC96E4"},
    {"XLightingEnable", "82FBBB09-FE60-4810-BA94-5B5DDAC5D958"},
    {"XLineSet", "28FE2F58-C1BB-411F-96E4-D3D7BA186FC5"},
    {"XLineStipple", "66284828-7ABD-4628-968A-2AF9FB521532"},
    {"XLineStripSet", "84D636BA-7F2C-4D6A-96E0-CE32AB3EC8E6"},
    {"XLineWidth", "C0EEACB9-6D3A-40C4-8969-7714203C2FF8"},
    {"XLuaBaseLibrary", "614CBEA6-8003-4364-9D6C-136B2A9A5BCD"},
    {"XLuaContext", "D3337CF2-188C-4436-8887-C70D68558C35"},
    {"XLuaCtrLibrary", "0CCE909D-F10E-4C75-B51F-401A3F01B394"},
    {"XLuaDbLibrary", "1C57B000-00EB-4CA1-955F-F73AD9E13F41"},
    {"XLuaFuncLibrary", "8E822956-C1AC-4EB4-9710-208091EB991B"},
    {"XLuaIoLibrary", "FFCDFAB0-C3D8-4492-AA2C-9CA94910D9C7"},
    {"XLuaMathLibrary", "F865CFEF-2706-4AF1-8F49-B1D10B4BDD96"},
    {"XLuaStringLibrary", "8D1AAB10-2F6B-4995-ABE2-E79ACF6D7FED"},
    {"XLuaTabLibrary", "D8CE09D1-EBC1-4F11-8363-517FA5D082B1"},
    {"XLuaZefLibrary", "A41623A3-A435-4E5A-AE3A-B3FACDB2894A"},
    {"XMaterial", "38CC48EC-6CAF-41FD-B74E-ED5C9E610BAE"},
    {"XMatrix", "51672D19-B40A-4E08-B836-72A4CC51A649"},
    {"XMatrixEntry", "CDE7DFF9-2195-4355-AD0D-01CD046938B9"},
    {"XMessageRelayService", "FD662D6A-59E4-4AA7-B68B-CC3CC3654249"},
    {"XMouseDeviceDx", "1CFDD8E2-80C8-429F-9BCD-BDFC66C71C99"},
    {"XMultiIndexSet", "5834DADC-96BB-427B-96A4-60B1E8B3F253"},
    {"XMultiPageSpriteSet", "F345786F-5CF1-43AB-AB41-0E40776D0897"},
    {"XMultiShader", "29081EF5-4287-43BA-8F57-8756FC2CF6F4"},
    {"XMultiStorage", "41278E55-9D21-4E74-BEF8-02DA954A772F"},
    {"XMultiStream", "2109D20E-991B-435E-9DC4-115EAACE5290"},
    {"XMultiTexCoordSet", "98B18C27-E7B9-42B0-B681-25C6E0A704AC"},
    {"XMultiTexFont", "933DD818-FFC9-4034-BA1C-CFAC496E0281"},
    {"XMultiTexFontPage", "10003B16-5AA5-40E1-8959-F9BF067DD4BC"},
    {"XMultiTexShader", "2ACCB1D3-7864-4B28-84F8-458F441BE900"},
    {"XMultiTextureStage", "E98B5BF7-1A83-4081-B0F8-F3373D27A1BD"},
    {"XNgcSkinCoordSet", "F0983CF9-8559-4579-8AEB-ABA3065E9FA6"},
    {"XNode", "BF1E8B2B-025D-4EB2-B937-05575E5771D3"},
    {"XNormal3bSet", "2FD59F6D-C8BD-42BE-9BE3-B67FB1D53210"},
    {"XNormal3fSet", "5A319FAB-2807-42CF-B8F5-E45CFD49DFE1"},
    {"XNormal3sSet", "EC8CEC6B-C37D-4B5E-A2C1-AB789FDF998D"},
    {"XNormal3sSet_1uScale", "E647218D-A085-4818-A920-98CBE16F26E2"},
    {"XNormal4bSet", "7F368278-BF3C-4819-AD69-DB1BC3F65A7D"},
    {"XNormal4fSet", "4D28C3EE-60A8-4761-9B0E-D1C9C6451224"},
    {"XNormalSet", "B388D1D9-5A78-451C-88D2-012ABCBC06F4"},
    {"XNullStream", "BEF7CE06-0A5A-4D76-9434-A89DF5E972FE"},
    {"XOglSpotLight", "BF5EDC40-8751-4AC2-960A-666D9758E5FD"},
    {"XOglTextureMap", "BB248D9C-0051-4E53-B0C1-60355A2D215F"},
    {"XOpenGLRenderManager", "93D5E7BA-0629-43EC-A7AA-D62D39B0E49A"},
    {"XPS2SkinnedTriSet", "95A04FB1-70A6-490D-85AF-AA27423CD3D6"},
    {"XPS2SkinnedTriStripSet", "A6A362C1-8683-45BD-AF76-1C73501F6CE5"},
    {"XPalette", "EBFCFD09-03F8-4C35-BB90-C3F84946A947"},
    {"XPaletteWeightSet", "90034327-AFD5-43C2-AC26-D99120CF03CC"},
    {"XParameterChunk", "8C883ED9-6A31-4D63-A1AA-173636EC85AA"},
    {"XParticleSet", "E5BFAFCC-D9F2-4DFD-9507-A68A34C25482"},
    {"XPathFinderData", "C1208DDC-8144-4955-A440-2113257B10C5"},
    {"XPerPixelAlphaBlend", "DDB62A70-A40E-4B31-BF35-A1F993C0CD64"},
    {"XPivotTransform", "2E8C61CC-E742-4CFF-A89D-DD043C76437C"},
    {"XPlaneAlignedSpriteSet", "FB56F686-ACF9-436F-936C-D11B3A4CAEA1"},
    {"XPlatformSelector", "CB936D86-7C8B-4C6B-9183-BE29146C0A37"},
    {"XPointLight", "6A673B1F-2756-418C-B328-D3BC7713F32F"},
    {"XPointSet", "D1FF9EFB-D05E-4710-B4F1-39AFFD15FC73"},
    {"XPointSize", "83A13BCA-544B-485F-B603-413EDAA67F84"},
    {"XPointSpriteSet", "F063E16B-22D4-4CD6-B962-42F5FE68E70E"},
    {"XPolygonOffset", "1A3DF60C-E9C2-440F-97AD-D735C06ADAE8"},
    {"XPositionData", "DE034903-C8C5-451A-93A6-1353B47B69F9"},
    {"XProjectionMatrixEntry", "6FB60C8C-6D1D-4E7F-92C2-B5ECA14E48E9"},
    {"XProxy", "3F53286E-6847-46D1-A9D3-5BE9E91D3A15"},
    {"XQuadSet", "A775C61B-1556-4A21-9438-F4C0FA234A99"},
    {"XQuatTransform", "9CCAF022-4453-4B46-BA87-B5D6312941D8"},
    {"XRegionData", "8C9A275B-3949-4054-BDC7-B0997E16073D"},
    {"XRenderCopy", "DB38E73B-29E7-4F11-8C38-8FAFEA88297A"},
    {"XRenderSetTarget", "E80445E4-3879-4EEC-9134-87A0103E538A"},
    {"XResourceDetails", "E77556F2-A495-491A-8563-006CE2577244"},
    {"XSceneCamera", "1EB62FEE-6ADD-4105-81FC-65F0E70542BB"},
    {"XSceneryEffectData", "7B9DEA4B-CADF-423D-8844-69CB88102AE8"},
    {"XScreenText", "E6FDA4DD-AB56-4539-9528-900F611FCBC5"},
    {"XScriptService", "AF14795D-7F8F-43CD-8370-A0207EA8AB62"},
    {"XShadeMode", "1A23E6FF-8022-4660-9403-667A8C1CA368"},
    {"XShader", "58A4C3A0-8C4D-4E94-AE28-975CC0D246E0"},
    {"XShape", "F39F012E-DE00-451B-9B10-CB09402F24B4"},
    {"XSimpleShader", "21BE2651-4990-41C0-A528-E1562E8F1FD0"},
    {"XSkeleton", "19663B3F-0E63-452C-8C44-236A541E9C70"},
    {"XSkin", "428C389D-F4F7-41BD-AA94-359EAD62DF6E"},
    {"XSkinShape", "C8ABC4B3-92A0-4E04-B537-F7C3A403FF5A"},
    {"XSpotLight", "9D5476FE-7B52-4F36-BC83-34AF5007E3E6"},
    {"XSpriteSet", "40EC7673-FB47-4B31-A3FC-F96EC0C4BBBA"},
    {"XStencilTest", "C2C235D9-D561-4FA9-9C7E-096F56EA46F6"},
    {"XStringResourceDetails", "7CDC5872-2CA3-4FCC-AE66-431071E5CE67"},
    {"XStringTable", "34CCA310-52F1-445A-9A88-86CCC2843140"},
    {"XSwitch", "6D0B4510-61B3-44F0-A283-C117E3B45ABF"},
    {"XTexCoord2fSet", "00F8A32F-30D6-4C86-B065-D3C986CF4CF0"},
    {"XTexCoord2sSet", "ADAC2024-9D14-4C46-B4E8-93E0B4A15229"},
    {"XTexCoord3fSet", "E9672490-9F02-4AD9-983B-E3EE700CD7B0"},
    {"XTexCoord4sSet", "29A5FE20-0354-4C13-B490-3F6C072A9CAD"},
    {"XTexCoordSet", "1918AFD0-3D89-4FC8-AE3F-D129A8F7F7D0"},
    {"XTexFont", "1AFF34EE-AE4F-45B3-A669-E60BFEFEB727"},
    {"XTextureGen", "8A314940-920F-42EA-A576-9AEFD6D624D3"},
    {"XTextureMap", "EDE002E0-1BD1-4B80-8A2E-C2A042C58B1A"},
    {"XTextureMatrix", "9DE53889-C3F3-4D9A-8ACC-CE6D6CAAB8F0"},
    {"XTexturePlacement2D", "DFBF2335-CCE5-465D-8D60-87A06CB24575"},
    {"XTexturePlacement2DParameters", "97B5C6D6-F1EB-44D4-B6C0-67A82ACD6ACB"},
    {"XTextureSpherical", "AD4E1856-BE25-496A-B937-EAEEFBC5B60D"},
    {"XTextureStage", "73798F07-9792-4DDE-AD87-76D1AEA37684"},
    {"XTgaLoader", "1E0582C0-0E91-48B5-BAB3-BD047A9310FC"},
    {"XTransform", "6FBF0008-51C8-4407-9BA0-00864B1A0A8E"},
    {"XTraversalMask", "205CEF8F-1718-4CCF-9394-132C0353AF8E"},
    {"XTreeCullNode", "A5F81B33-CBBC-49EE-8476-FCB5EF95A26C"},
    {"XTriangleFanSet", "F2407411-DF9B-4CA1-B135-F0687DA85E81"},
    {"XTriangleSet", "E56F2656-B077-43E6-AB05-EA9FE008A0C0"},
    {"XTriangleStripSet", "D4F0041D-DF34-41C3-A7CD-11638993247B"},
    {"XTypeConverter", "9A6C24FF-EC41-423B-B6FE-D692B95B517A"},
    {"XUintResourceDetails", "93E5117C-8ADA-4AFB-B17A-668D0BDD15E6"},
    {"XUnfilteredDisplayList", "1AAE6D7E-3C5D-48CA-90A6-843CBE376957"},
    {"XValidatingObjectInputStream", "2C8ACACB-B3CE-432F-8814-5AFDB21A4BC2"},
    {"XValidatingObjectOutputStream", "A700BCBE-6DFF-43C0-A828-F37847660378"},
    {"XVectorResourceDetails", "071F4563-8CB3-4996-B79F-B0F5CAEC9D99"},
    {"XVertexDataSet", "C5E4D088-A8CA-4A64-A6ED-A17534CB4271"},
    {"XViewPlaneAlignTransform", "87D5E0B2-BB99-47FE-AE60-30CF894CCD79"},
    {"XVisibilityData", "0DDCF601-D963-4871-AEF9-63340C2BF681"},
    {"XVisibilityDataItem", "9DA5A578-D1B3-48F3-83E9-4676AA6EFB64"},
    {"XWaterShader", "F240411A-6486-4470-B678-4A288B1AE657"},
    {"XWeightSet", "BE31B087-5E35-4657-A955-06A97C7E6E96"},
    {"XXmlObjectIn", "01DEF8F6-037B-4028-8DCD-1525D8E6ABFD"},
    {"XXmlObjectOut", "40A0EB04-ED00-49B3-B998-7242BE6DD65A"},
    {"XZBufferWriteEnable", "B27CAC2C-EAFF-405A-9F27-C2B7527DE113"},
};

// Checks the GUIDs through the class registry, by the same text names the table holds. A class
// passes when its name is found, it has a GUID, and that GUID prints as the row says. A renamed
// class fails here just as one with a changed GUID does, although the messages differ: the first
// is reported as not found, the second with both GUID texts.
TEST(GuidTable, EveryClassHasItsKnownGuid)
{
    // Has to come before the lookups, since a class still waiting to be registered could not be
    // expected to turn up by name. It is an ASSERT because, if registration fails, the more than
    // two hundred rows that follow would only bury the real cause under their own failures.
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
    // The checks in the loop are EXPECTs, so a bad row doesn't end the test and a single run lists
    // every row that differs.
    for (const ClassGuid& c : kClassGuids) {
        // Looking up by text needs no C++ declaration, which is why the table can name classes
        // such as XWaterShader or TaskManager that have no header in the list of includes.
        ZefClass* cls = ZefFindClassByName(c.Name);
        // Covers two failures in one check: no class of that name, and a class that has no GUID.
        // The null test on the class comes first, so GetGuid isn't called when nothing was found.
        // The row's name is the only hint in the output, because there is no GUID to print yet.
        EXPECT_TRUE(cls != nullptr && cls->GetGuid() != nullptr) << c.Name;
        // Repeats the condition because EXPECT_TRUE only records a failure and carries on. Without
        // it, a missing class or GUID would be dereferenced in the next statement and crash the
        // program, and the remaining rows would go unchecked. An ASSERT would avoid the repeat but
        // stop at the first bad row.
        if (cls != nullptr && cls->GetGuid() != nullptr) {
            // GetGuid returns a pointer, dereferenced here to be turned into text. The actual GUID
            // is the first argument and the expected one the second, so the output shows them in
            // that order.
            EXPECT_EQ(Text(*cls->GetGuid()), c.Guid) << c.Name;
        }
    }
}

// Reads the GUID constants directly from the C++ code, without the registry, so it needs no
// registration step and gives the same answer whichever test runs first. Interfaces have no row in
// the class table and are covered only here. Where a class has both constants, as XCamera does,
// they are two different GUIDs: kClassGuid names the class itself and kIid its interface, and
// swapping them would make both rows fail.
TEST(GuidTable, EveryInterfaceHasItsKnownGuid)
{
    // The array is local to the test, so the constants are copied while the test runs. At
    // namespace scope, the copy could be made before a constant from another source file had been
    // initialised, if that constant is set at start-up, and the row would then hold zeros. The
    // rows are ordered by name like the class table. XUnknown's value is the one COM gives
    // IUnknown, so it is fixed from outside this code.
    const struct
    {
        // Only a label for the failure message; nothing is looked up by it. It repeats the
        // constant beside it, so the two have to be edited together or a failure will point at the
        // wrong constant.
        const char* Name;
        // Named in C++, so a constant that is renamed or removed stops the build instead of
        // failing the test. It is held by value, as the row's own copy.
        ZefGuid Actual;
        // In the same form as the class table's GUIDs. For the kClassGuid rows and
        // kOpenGLRenderManagerClassGuid the same text also stands there under the class's name, so
        // changing one of these GUIDs means changing both rows. The kIid values and kMetaClassGuid
        // appear only here.
        const char* Guid;
    } interfaces[] = {
        {"XAnimClipLibrary::kClassGuid", XAnimClipLibrary::kClassGuid, "FFC0E26A-719A-4819-9779-47CCF9BEF3B2"},
        {"XAnimClipLibrary::kIid", XAnimClipLibrary::kIid, "1F9DAEF1-54B4-4B89-9C32-3201689FC0C9"},
        {"XAnimInstance::kClassGuid", XAnimInstance::kClassGuid, "D2049281-6CDC-4A5D-B381-00FBFAE67494"},
        {"XAnimInstance::kIid", XAnimInstance::kIid, "714D905E-BDB7-4C0D-B7DE-D1E9E46292BA"},
        {"XAnimScheduler::kClassGuid", XAnimScheduler::kClassGuid, "FC69321E-4514-4E4C-8FD9-5A20E9AED62F"},
        {"XAnimScheduler::kIid", XAnimScheduler::kIid, "970AD78B-F0B3-43EF-9219-B51079AA856C"},
        {"XCamera::kClassGuid", XCamera::kClassGuid, "FFE4C5F7-607D-4DAC-9BCC-9538B409CFB7"},
        {"XCamera::kIid", XCamera::kIid, "7F2F5AFB-1BF2-4F92-ADEF-5864358C9768"},
        {"XContainerClass::kMetaClassGuid", XContainerClass::kMetaClassGuid, "28E07C48-0C85-41EA-A663-089D59436874"},
        {"XDxFieldManager::kClassGuid", XDxFieldManager::kClassGuid, "3FDEFA5A-DE21-4416-8F2F-2CE0EDA3902E"},
        {"XGraphSet::kClassGuid", XGraphSet::kClassGuid, "64BF3D0B-3941-40BB-B179-8F882D14449B"},
        {"XGraphSet::kIid", XGraphSet::kIid, "9BF7FA6A-5012-4BCF-B112-268AAE608ED0"},
        {"XLuaBaseLibrary::kClassGuid", XLuaBaseLibrary::kClassGuid, "614CBEA6-8003-4364-9D6C-136B2A9A5BCD"},
        {"XLuaContext::kClassGuid", XLuaContext::kClassGuid, "D3337CF2-188C-4436-8887-C70D68558C35"},
        {"XLuaCtrLibrary::kClassGuid", XLuaCtrLibrary::kClassGuid, "0CCE909D-F10E-4C75-B51F-401A3F01B394"},
        {"XLuaDbLibrary::kClassGuid", XLuaDbLibrary::kClassGuid, "1C57B000-00EB-4CA1-955F-F73AD9E13F41"},
        {"XLuaFuncLibrary::kClassGuid", XLuaFuncLibrary::kClassGuid, "8E822956-C1AC-4EB4-9710-208091EB991B"},
        {"XLuaIoLibrary::kClassGuid", XLuaIoLibrary::kClassGuid, "FFCDFAB0-C3D8-4492-AA2C-9CA94910D9C7"},
        {"XLuaLibrary::kIid", XLuaLibrary::kIid, "7DE84F2A-860F-426D-8744-CA440849FE40"},
        {"XLuaMathLibrary::kClassGuid", XLuaMathLibrary::kClassGuid, "F865CFEF-2706-4AF1-8F49-B1D10B4BDD96"},
        {"XLuaStringLibrary::kClassGuid", XLuaStringLibrary::kClassGuid, "8D1AAB10-2F6B-4995-ABE2-E79ACF6D7FED"},
        {"XLuaTabLibrary::kClassGuid", XLuaTabLibrary::kClassGuid, "D8CE09D1-EBC1-4F11-8363-517FA5D082B1"},
        {"XLuaZefLibrary::kClassGuid", XLuaZefLibrary::kClassGuid, "A41623A3-A435-4E5A-AE3A-B3FACDB2894A"},
        {"XObjectInputStream::kIid", XObjectInputStream::kIid, "20359098-FC0E-444C-8387-803EBDA20E37"},
        {"XObjectOutputStream::kIid", XObjectOutputStream::kIid, "E7E585FF-8EA3-4F44-B502-FE65CE8A370B"},
        {"XScriptService::kClassGuid", XScriptService::kClassGuid, "AF14795D-7F8F-43CD-8370-A0207EA8AB62"},
        {"XStorage::kIid", XStorage::kIid, "222DF7DD-02C8-4A05-8F31-415707A5E4DB"},
        {"XTypeConverter::kClassGuid", XTypeConverter::kClassGuid, "9A6C24FF-EC41-423B-B6FE-D692B95B517A"},
        {"XUnknown::kIid", XUnknown::kIid, "00000000-0000-0000-C000-000000000046"},
        {"XZipManager::kIid", XZipManager::kIid, "7C969D97-60AA-4C5E-B246-A9F30C82A944"},
        {"ZefCore::kBrowseIid", ZefCore::kBrowseIid, "5BA15352-ABAB-43A9-A932-61678E2CA4A9"},
        {"ZefObjectBase::kIid", ZefObjectBase::kIid, "E5B71E46-7A76-4972-828C-31C9A5E1211F"},
        {"kOpenGLRenderManagerClassGuid", kOpenGLRenderManagerClassGuid, "93D5E7BA-0629-43EC-A7AA-D62D39B0E49A"},
        {"kZefFlushableStreamIid", kZefFlushableStreamIid, "7F3804E1-C4B1-49A9-A470-AC786B718846"},
        {"kZefInputStreamIid", kZefInputStreamIid, "6D19D7F3-3710-43B3-B370-0560581F36D0"},
        {"kZefOutputStreamIid", kZefOutputStreamIid, "6BCBAC72-2166-4D46-8EF2-B0300ABDB296"},
        {"ZefClassRegistry::kIid", ZefClassRegistry::kIid, "36869CBC-BB5E-4E41-8429-21F0EB2102CF"},
    };
    // Here i is a whole row and not an index. It is taken by reference to avoid copying the row,
    // and as in the class test a failed row doesn't stop the ones after it.
    for (const auto& i : interfaces)
        EXPECT_EQ(Text(i.Actual), i.Guid) << i.Name;
}

} // namespace
