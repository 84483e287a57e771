/*
 * Holds one process-wide registry of shape data and builds sphere meshes on demand. The registry
 * creates its sets when constructed and subscribes to the graphics module's "CloseGraphics"
 * message; that message deletes the sets. Spheres are cached by ring count and then segment count,
 * in separate arrays for normal and inverted winding. Each is built once, with a vertex buffer
 * when the graphics table offers them. Only the destructor path calls forget_buffer on cached
 * spheres before deleting the sets.
 */
#include "scene/primitives.h"

#include "base/modules.h"
#include "base/strings.h"
#include "base/trigonometry.h"

namespace {

// Its constructor runs when static objects are built, opening the sets and registering with the
// graphics instance's mailboxes.
ctPrimitiveRegistry theRegistry;

uint32_t closeGraphicsCode()
{
    return __mystring_hash("CloseGraphics");
}

void forget_sphere_buffers(DSParray<shapeSet<ctSphereData>>* spheres)
{
    if (!spheres) return;
    for (uint32_t i = 0; i < spheres->count(); ++i)
        for (ctSphereData* sphere : spheres->get(i)->elements)
            if (sphere) sphere->forget_buffer();
}

uint32_t spheres_in(const DSParray<shapeSet<ctSphereData>>* spheres)
{
    uint32_t count = 0;
    for (uint32_t i = 0; spheres && i < spheres->count(); ++i)
        for (const ctSphereData* sphere : spheres->get(i)->elements) count += sphere ? 1 : 0;
    return count;
}

}  // namespace

ctPrimitiveRegistry& primitive_registry()
{
    return theRegistry;
}

// Each ring starts half a column further round than the ring two above it,
// so the triangles of neighbouring rings interleave. Angles in degrees,
// worked in double.
ctSphereData::ctSphereData(uint32_t rings, uint32_t segments, bool inverted)
    : inverted(inverted), vertex_count((rings + 1) * (segments + 1)), triangle_count(2 * rings * segments),
      vertices(new cVector3D[vertex_count]), uvs(new cVector2D<double>[vertex_count]),
      indices(new int32_t[3 * size_t(triangle_count)]), vbo_id(65535)
{
    // Example: rings 2 and segments 4 give 3 x 5 = 15 vertices, 16 triangles and 48 indices; rings
    // and columns both include their closing ends.
    const double a = rings, b = segments;
    for (uint32_t i = 0; i <= rings; ++i)
        for (uint32_t k = 0; k <= segments; ++k) {
            // Integer division: rings 0 and 1 start at column 0, rings 2 and 3 at column 1, and so
            // on; angles and u use j, while storage uses k.
            const uint32_t j = k + i / 2;
            const double theta = 180.0 * i / a, phi = 360.0 * j / b;
            const size_t v = size_t(i) * (segments + 1) + k;
            vertices[v] = cVector3D(cosTD(phi) * sinTD(theta), sinTD(phi) * sinTD(theta), cosTD(theta));
            // u = j / segments, so shifted rings run past 1: with rings 2 and segments 4, i = 2
            // and k = 4 give j = 5 and u = 1.25.
            uvs[v] = cVector2D<double>(j / b, i / a);
        }
    int32_t* out = indices;
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t k = 0; k < segments; ++k) {
            const int32_t p = int32_t(i * (segments + 1) + k), q = p + int32_t(segments) + 1;
            const int32_t outward[6] = {p, q, p + 1, p + 1, q, q + 1};
            // The same two triangles per cell as outward, with the winding reversed.
            const int32_t inward[6] = {p, p + 1, q, p + 1, q + 1, q};
            for (int32_t index : inverted ? inward : outward) *out++ = index;
        }
    graphics_interface* table = __mGraphics_table();
    if (table && table->vbos_available()) {
        ModelDataStruct model = model_data();
        const int id = table->create_vbo(&model, -1);
        // An id outside 0 to 65534 is stored as 65535, which the destructor and the draw path read
        // as no buffer.
        vbo_id = id < 0 || id >= 65535 ? uint16_t(65535) : uint16_t(id);
    }
}

ctSphereData::~ctSphereData()
{
    graphics_interface* table = __mGraphics_table();
    if (vbo_id != 65535 && table) table->unload_vbo(vbo_id);
    delete[] vertices;
    delete[] uvs;
    delete[] indices;
}

ModelDataStruct ctSphereData::model_data()
{
    const int32_t count = int32_t(vertex_count);
    // Positions are passed as normals too, since every vertex lies on the unit sphere; one index
    // array serves all three index slots.
    return __mGraphics_build_model_data_struct(vertices, count, vertices, count, uvs, count, nullptr, 0, indices,
                                               indices, indices, nullptr, int32_t(triangle_count));
}

ctPrimitiveRegistry::ctPrimitiveRegistry()
    : disc_set(nullptr), sphere_set(nullptr), inverted_sphere_set(nullptr), spine_set(nullptr), torus_set(nullptr),
      cylinder_set(nullptr), second_cylinder_set(nullptr), capsule_set(nullptr)
{
    open_sets();
    __messageRouter_register_for_message(&__mGraphics_instance()->mailboxes, this, closeGraphicsCode());
}

void ctPrimitiveRegistry::open_sets()
{
    if (holds_sets()) return;
    disc_set = new shapeSet<ctDiscData>();
    sphere_set = new DSParray<shapeSet<ctSphereData>>();
    inverted_sphere_set = new DSParray<shapeSet<ctSphereData>>();
    spine_set = new DSParray<shapeSet<DSParray<ctSpineDataContainer>>>();
    torus_set = new DSParray<shapeSet<DSParray<ctTorusDataContainer>>>();
    cylinder_set = new shapeSet<ctCylinderData>();
    second_cylinder_set = new shapeSet<ctCylinderData>();
    capsule_set = new DSParray<shapeSet<DSParray<ctCapsuleDataContainer>>>();
}

ctPrimitiveRegistry::~ctPrimitiveRegistry()
{
    __messageRouter_unregister_all(&__mGraphics_instance()->mailboxes, this);
    delete_sets(true);
}

void ctPrimitiveRegistry::receive_message(const RoutedMessage* message)
{
    if (message && message->code == closeGraphicsCode()) delete_sets(false);
}

void ctPrimitiveRegistry::delete_sets(bool forget_buffers)
{
    if (forget_buffers) {
        forget_sphere_buffers(sphere_set);
        forget_sphere_buffers(inverted_sphere_set);
    }
    delete disc_set;
    delete sphere_set;
    delete inverted_sphere_set;
    delete spine_set;
    delete torus_set;
    delete cylinder_set;
    delete second_cylinder_set;
    delete capsule_set;
    // Nulled so a later sphere() returns null and a second delete_sets, such as the destructor
    // after CloseGraphics, deletes nothing twice.
    disc_set = nullptr;
    sphere_set = inverted_sphere_set = nullptr;
    spine_set = nullptr;
    torus_set = nullptr;
    cylinder_set = second_cylinder_set = nullptr;
    capsule_set = nullptr;
}

// After "CloseGraphics" the sets are gone and a sphere request does not
// make them again: the graphics module is closed, so there is nothing to draw
// into until whoever opens it again calls open_sets.
ctSphereData* ctPrimitiveRegistry::sphere(uint32_t rings, uint32_t segments, bool inverted)
{
    DSParray<shapeSet<ctSphereData>>* spheres = inverted ? inverted_sphere_set : sphere_set;
    // Gives null when there are no sets (after CloseGraphics) or when either count is zero.
    if (!spheres || rings == 0 || segments == 0) return nullptr;
    while (spheres->count() <= rings) spheres->insert(new shapeSet<ctSphereData>());
    // Rows are indexed by ring count and slots by segment count. Example: a first sphere(3, 8)
    // adds four row sets and grows row 3 to nine null slots before building slot 8.
    std::vector<ctSphereData*>& row = spheres->get(rings)->elements;
    if (row.size() <= segments) row.resize(size_t(segments) + 1, nullptr);
    if (!row[segments]) row[segments] = new ctSphereData(rings, segments, inverted);
    return row[segments];
}

uint32_t ctPrimitiveRegistry::sphere_count() const
{
    return spheres_in(sphere_set) + spheres_in(inverted_sphere_set);
}
