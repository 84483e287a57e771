/*
 * Places a translation, then a rotation built from the quaternion, and for the scaled kind a
 * scale, on the graphics matrix stack, and removes them again. Each begin must be paired with the
 * end of the same class, which pops exactly 2 or 3 matrices. Without a graphics table, neither
 * call does anything.
 */
#include "scene/transform.h"

#include "base/matrix.h"
#include "base/modules.h"

namespace {

void pop_matrices(int count)
{
    graphics_interface* table = __mGraphics_table();
    if (!table) return;
    for (int i = 0; i < count; ++i) table->pop_matrix();
}

}  // namespace

void push_rotation(const cQuaternion& rotation)
{
    graphics_interface* table = __mGraphics_table();
    if (!table) return;
    cMatrix3D matrix;
    __cMatrix3d_from_quaternion(&matrix, &rotation);
    table->push_transform(&matrix);
}

void ctTransform::begin_transform()
{
    graphics_interface* table = __mGraphics_table();
    if (!table) return;
    table->push_translate(&position);
    push_rotation(rotation);
}

void ctTransform::end_transform()
{
    pop_matrices(2);
}

void ctScaledTransform::begin_transform()
{
    ctTransform::begin_transform();
    graphics_interface* table = __mGraphics_table();
    if (table) table->push_scale(&scale);
}

void ctScaledTransform::end_transform()
{
    pop_matrices(3);
}
