// The track on screen: its shader sets, textures and models loaded once,
// the two ribbon meshes made and uploaded once per track, and each frame the
// rings in the hue of the race clock and the finish-line marker.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/bitmap.h"
#include "base/color.h"
#include "base/constants.h"
#include "base/modules.h"
#include "game/models.h"
#include "scene/mesh.h"
#include "game/track.h"
#include "scene/renderer.h"
#include "scene/shader_set.h"

// load_track_assets inserts three sets. Index 0 draws the ring tops, index 1 the ring sides, and
// index 2 the finish-line base and pole.
DSParray<ctShaderSet> trackShaderSets(false);

namespace {

// The enum indexes both trackTextures and kTexturePaths. kBlack has no path because it is made in
// code.
enum TrackTexture { kBlack, kRingTopSpecular, kRingTopSelfIllum, kRingSideSelfIllum, kFinishLine, kTrackTextureCount };

// Each entry stays 0, the module's white texture, until load_track_textures sets it.
int trackTextures[kTrackTextureCount] = {};

const char* const kTexturePaths[kTrackTextureCount] = {
    nullptr,
    "data/zorblitRally/ring_top_specular.png",
    "data/zorblitRally/ring_top_selfillum.png",
    "data/zorblitRally/ring_side_selfillum.png",
    "data/zorblitRally/extraModel/finishline.png",
};

// The ring glow runs once through the hues every 42 seconds of race time. The finish-line marker
// is raised by 0.5 and drawn at twice its size.
constexpr float kHueCycleSeconds = 42.0f;
constexpr double kMarkerLift = 0.5;
constexpr double kMarkerScale = 2.0;
constexpr uint16_t kBlackSize = 4;

// Makes a 4 by 4 texture from the buffer that __cBitmap_init fills, then frees that buffer once
// create_texture returns.
int make_black_texture(graphics_interface* table)
{
    uint16_t width = kBlackSize, height = kBlackSize;
    uint8_t* pixels = nullptr;
    __cBitmap_init(int16_t(width), int16_t(height), &pixels);
    const int id = table->create_texture(&width, &height, pixels, false, false, false, -1, nullptr);
    delete[] pixels;
    return id;
}

// A texture that did not load is drawn as the module's white texture.
int loaded_or_white(int id)
{
    // For example, a failed load returning -1 gives 0.
    return id < 0 ? 0 : id;
}

// All ids are reset first, so without an interface table every texture stays white. The loop
// starts past kBlack because kBlack has no path.
void load_track_textures()
{
    for (int& id : trackTextures) id = 0;
    modGraphics* module = __mGraphics_instance();
    if (!module->interface_table) return;
    trackTextures[kBlack] = loaded_or_white(make_black_texture(module->interface_table));
    for (int k = kRingTopSpecular; k < kTrackTextureCount; ++k)
        trackTextures[k] = loaded_or_white(module->textures->load_texture(kTexturePaths[k], true, true, false));
}

// A single static instance. draw swaps in a per-frame material and then puts this one back.
cMaterial& ring_material()
{
    static cMaterial material(cColor(0, 0, 0, 1), cColor(0, 0, 0, 1), cColor(1, 1, 1, 1), cColor(1, 1, 1, 1), 40);
    return material;
}

cMaterial& base_material()
{
    static cMaterial material(cColor(0.4f, 0.4f, 0.4f, 1), cColor(0.6f, 0.6f, 0.6f, 1), cColor(0.3f, 0.3f, 0.3f, 1),
                              cColor(0, 0, 0, 1), 6);
    return material;
}

cMaterial& pole_material()
{
    static cMaterial material(cColor(0.4f, 0.4f, 0.4f, 1), cColor(0.3f, 0.3f, 0.3f, 1), cColor(1, 1, 1, 1),
                              cColor(0, 0, 0, 1), 40);
    return material;
}

cLight* track_shader_light()
{
    static cLight light = defaultLight;
    return &light;
}

ctShaderSet* track_set(uint32_t index)
{
    return shader_set_or_default(trackShaderSets, index);
}

// Additive is 1 for both ring meshes and 0 for the finish-line meshes.
ctRendererSetup track_setup(uint32_t set, DSarray<int32_t>* textures, cMaterial* material, uint8_t additive)
{
    ctRendererSetup setup;
    setup.shaders = track_set(set);
    setup.textures = textures;
    setup.material = material;
    setup.shader_light = track_shader_light();
    setup.additive = additive;
    return setup;
}

// The fixed pipeline samples one texture only, the first: there the rings
// take their glow map alone, which is what the unlit program adds up too.
DSarray<int32_t> ring_textures(TrackTexture specular, TrackTexture self_illum)
{
    // With shader programs the order is black, then specular unless it is kBlack, then
    // self-illumination: three textures for the top and two for the side.
    DSarray<int32_t> textures;
    if (!shader_programs_available()) {
        textures.add(trackTextures[self_illum]);
        return textures;
    }
    textures.add(trackTextures[kBlack]);
    if (specular != kBlack) textures.add(trackTextures[specular]);
    textures.add(trackTextures[self_illum]);
    return textures;
}

// The ribbon's arrays as the one mesh record the renderers draw.
void fill_mesh(ctMesh& mesh, const czrTrackMesh& ribbon, const char* name)
{
    mesh.set_name(name);
    // The counts come straight from the ribbon's vectors, and the index arrays are copied
    // unchanged.
    mesh.allocate(uint32_t(ribbon.vertices.size()), uint32_t(ribbon.normals.size()), uint32_t(ribbon.uvs.size()),
                  ribbon.triangle_count());
    std::copy(ribbon.vertices.begin(), ribbon.vertices.end(), mesh.vertices);
    std::copy(ribbon.normals.begin(), ribbon.normals.end(), mesh.normals);
    std::copy(ribbon.uvs.begin(), ribbon.uvs.end(), mesh.uvs);
    std::copy(ribbon.vertex_indices.begin(), ribbon.vertex_indices.end(), mesh.vertex_indices);
    std::copy(ribbon.normal_indices.begin(), ribbon.normal_indices.end(), mesh.normal_indices);
    std::copy(ribbon.uv_indices.begin(), ribbon.uv_indices.end(), mesh.uv_indices);
}

}  // namespace

// The insertion order fixes indexes 0, 1 and 2, which build_renderers passes to track_set.
void load_track_assets(bool skip_textures)
{
    trackShaderSets.insert(create_material_shader_set(true, false, true));
    trackShaderSets.insert(create_material_shader_set(false, false, true));
    trackShaderSets.insert(create_material_shader_set(false, false, false));
    if (skip_textures)
        for (int& id : trackTextures) id = 0;
    else
        load_track_textures();
    load_extra_models();
}

czrTrack::~czrTrack() = default;

// The constructor runs this after build_geometry, so both ribbon meshes are filled by then. The
// base and pole share the finish-line texture and set 2 but use different materials; their meshes
// are looked up by name in finishLineMeshSet.
void czrTrack::build_renderers()
{
    DSarray<int32_t> top_textures = ring_textures(kRingTopSpecular, kRingTopSelfIllum);
    DSarray<int32_t> side_textures = ring_textures(kBlack, kRingSideSelfIllum);
    DSarray<int32_t> finish_textures;
    finish_textures.add(trackTextures[kFinishLine]);
    const ctRendererSetup top = track_setup(0, &top_textures, &ring_material(), 1);
    const ctRendererSetup side = track_setup(1, &side_textures, &ring_material(), 1);
    const ctRendererSetup base = track_setup(2, &finish_textures, &base_material(), 0);
    const ctRendererSetup pole = track_setup(2, &finish_textures, &pole_material(), 0);
    ring_top.reset(new ctMesh);
    ring_side.reset(new ctMesh);
    fill_mesh(*ring_top, ring_top_mesh, "ring top");
    fill_mesh(*ring_side, ring_side_mesh, "ring side");
    ring_top_renderer.reset(new ctRendererMesh(&top, ring_top.get()));
    ring_side_renderer.reset(new ctRendererMesh(&side, ring_side.get()));
    base_renderer.reset(new ctRendererMesh(&base, finishLineMeshSet.find_mesh("base")));
    pole_renderer.reset(new ctRendererMesh(&pole, finishLineMeshSet.find_mesh("pole")));
}

void czrTrack::draw(float race_time, DSParray<cLight>* lights)
{
    graphics_interface* table = __mGraphics_table();
    if (!table) return;
    float whole = 0;
    // Only the fractional part of the cycle is kept: a race time of 63 gives 1.5, so the hue is
    // 0.5.
    const float hue = std::modf(race_time / kHueCycleSeconds, &whole);
    const float saturation = 1.0f;
    cColor glow;
    __nsColor_hue_function(&glow, &hue, &saturation);
    cMaterial ring(cColor(0, 0, 0, 1), cColor(0, 0, 0, 1), cColor(1, 1, 1, 1), glow, 40);
    for (ctRendererMesh* renderer : {ring_top_renderer.get(), ring_side_renderer.get()}) {
        // The glowing material is a local, so each renderer is pointed back at the static ring
        // material after drawing and never keeps its address.
        renderer->material = &ring;
        renderer->lights = lights;
        draw_renderer(renderer);
        renderer->material = &ring_material();
    }
    // The marker stands on node 0, the node that perturbation never moves. The two pushes are
    // matched by the two pops below.
    cVector3D marker = node(0).position + cVector3D(0, kMarkerLift, 0);
    table->push_translate(&marker);
    table->push_scale_uniform(kMarkerScale);
    for (ctRendererMesh* renderer : {base_renderer.get(), pole_renderer.get()}) {
        renderer->lights = lights;
        draw_renderer(renderer);
    }
    table->pop_matrix();
    table->pop_matrix();
}
