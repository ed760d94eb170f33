#!/usr/bin/env python3
"""Writes the seed corpora: small valid files of each format the fuzz targets read, laid out
as the library's writers lay them out. Run it again after a format change; the files it
writes are kept in the repository."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def i32(v):
    return struct.pack('<i', v)


def entries(count):
    return b''.join(bytes([i & 255, (255 - i) & 255, (i * 3) & 255, i & 7]) for i in range(count))


def qpal(shade=None, trans=None):
    """shade: (shadeShift, hazeShift); trans: (first, count, levels)."""
    chunks = [b'data' + i32(1024) + entries(256)]
    if shade:
        size = 1 << (shade[0] + shade[1] + 8)
        chunks.append(b'qspl' + u32(size + 2) + bytes(shade) + bytes((i * 5 + 1) & 255 for i in range(size)))
    if trans:
        first, count, levels = trans
        size = (levels - 2) * count * 256
        chunks.append(b'qtpl' + u32(size + 3) + bytes([first, count - 1, levels]) +
                      bytes((i * 11 + 2) & 255 for i in range(size)))
    body = b'head' + i32(4) + i32(len(chunks)) + b''.join(chunks)
    return b'QPAL' + u32(len(body)) + body


def riff_pal(count):
    data = struct.pack('<HH', 0x300, count) + entries(count)
    form = b'PAL ' + b'data' + u32(len(data)) + data
    return b'RIFF' + u32(len(form)) + form


def rows(width, height, bottom_up=False):
    stride = (width + 3) & ~3
    out = bytearray()
    for r in range(height):
        y = height - 1 - r if bottom_up else r
        out += bytes((1 + y * 16 + x) & 255 if x < width else 0xEE for x in range(stride))
    return bytes(out)


def qbmp(width, height, flags, with_palette):
    pixels = rows(width, height)
    pal = qpal() if with_palette else b''
    body = (b'head' + i32(20) + i32(2 if with_palette else 1) + i32(width) + i32(height) + i32(8) +
            i32(flags) + pal + b'data' + u32(len(pixels)) + pixels)
    return b'QBMP' + u32(len(body)) + body


def qbma(count, user=b'', index_map=(), with_palettes=False):
    entries = [qbmp(2 + i, 1 + i, 8 | (i & 1), with_palettes) for i in range(count)]
    chunks = []
    if user:
        chunks.append(b'user' + u32(len(user)) + user)
    if index_map:
        chunks.append(b'rmap' + u32(4 * len(index_map)) + b''.join(i32(i) for i in index_map))
    body = b'head' + i32(8) + i32(count + len(chunks)) + i32(count) + b''.join(chunks) + b''.join(entries)
    return b'QBMA' + u32(len(body)) + body


def glyph_file(width, height, seed):
    stride = (width + 3) & ~3
    pixels = bytes(0 if (x + y) % 3 == 0 or x >= width else (16 * seed + x + y) & 255
                   for y in range(height) for x in range(stride))
    body = (b'head' + i32(20) + i32(1) + i32(width) + i32(height) + i32(8) + i32(8 | 1) +
            b'data' + u32(len(pixels)) + pixels)
    return b'QBMP' + u32(len(body)) + body


def qfnt(glyphs, flags=1, justification=0, scale=(0x10000, 0x10000), with_palette=False):
    """glyphs: (code, width, height, yOffset) each, codes ascending."""
    entries = [glyph_file(w, h, n + 1) for n, (_, w, h, _) in enumerate(glyphs)]
    user = b''.join(i32(g[3]) for g in glyphs)
    index_map = b''.join(i32(g[0]) for g in glyphs)
    array_body = (b'head' + i32(8) + i32(len(glyphs) + 2) + i32(len(glyphs)) +
                  b'user' + u32(len(user)) + user + b'rmap' + u32(len(index_map)) + index_map +
                  b''.join(entries))
    array = b'QBMA' + u32(len(array_body)) + array_body
    header = b''.join(i32(v) for v in (flags, justification, 0, 14, 8, 255, 0, 12, scale[0],
                                       scale[1], 1))
    pal = qpal() if with_palette else b''
    body = b'head' + i32(48) + i32(2 if with_palette else 1) + header + pal + array
    return b'QFNT' + u32(len(body)) + body


GLYPHS = [(65, 5, 10, 0), (66, 6, 8, 2), (67, 7, 9, -1)]


def bmp(width, height, top_down=False, colours=0):
    table = b''.join(bytes([(i * 2) & 255, (i + 100) & 255, (250 - i) & 255, 0])
                     for i in range(colours or 256))
    pixels = rows(width, height, bottom_up=not top_down)
    offset = 14 + 40 + len(table)
    info = (u32(40) + i32(width) + i32(-height if top_down else height) + struct.pack('<HH', 1, 8) +
            u32(0) + u32(len(pixels)) + i32(0) + i32(0) + u32(colours) + u32(0))
    return b'BM' + u32(offset + len(pixels)) + struct.pack('<HH', 0, 0) + u32(offset) + info + table + pixels


MATERIAL = 0x0014001F
MATERIAL_LIST = 0x0014001E


def item(class_type, body):
    return u32(class_type) + i32(len(body)) + body + (b'\0' if len(body) & 1 else b'')


def material(mtype, lighting=0, index=0, rgb=0, flags=0, name=b''):
    stored = name + b'\0' if name else b''
    return item(MATERIAL, i32(mtype) + i32(0) + i32(lighting) + i32(0) + i32(index) + i32(rgb) +
                i32(flags) + i32(len(stored)) + stored)


def material_list(levels):
    count = len(levels[0])
    return item(MATERIAL_LIST, i32(count) + i32(len(levels)) + b''.join(b''.join(level) for level in levels))


MATERIALS = [
    material(0),
    material(1, lighting=1, index=42),
    material(2, lighting=2, rgb=0x00336699),
    material(3, lighting=1, flags=1 | 4, name=b'brick.bmp'),
    material(3, flags=2 | 8 | 32, name=b'a' * 18),
]

PART_LIST = 0x0014003C
SHAPE = 0x00140064
CELL_ANIM = 0x00140051
DETAIL = 0x0014005A
BSP = 0x00140046
MESH = 0x00140028
BITMAP_FRAME = 0x0014006E
NULL_PART = 0x00140078


def part_base(transform=-1, ident=0, radius=0, centre=(0, 0, 0)):
    return i32(transform) + i32(ident) + i32(radius) + b''.join(i32(c) for c in centre)


def null_part(ident):
    return item(NULL_PART, part_base(ident=ident, radius=5, centre=(1, 2, 3)))


def part_list(ident, children):
    return item(PART_LIST, part_base(ident=ident, radius=100) + i32(len(children)) + b''.join(children))


def mesh(ident, vertices, coords, faces):
    """vertices: (x, y, z, nx, ny, nz); coords: (u, v) in 16.16; faces: (v[4], t[4], center,
    material)."""
    body = part_base(ident=ident, radius=50) + i32(len(vertices)) + i32(len(coords)) + i32(len(faces))
    body += b''.join(b''.join(i32(c) for c in v) for v in vertices)
    body += b''.join(i32(u) + i32(v) for u, v in coords)
    for v, t, center, mat in faces:
        body += b''.join(struct.pack('<h', x) for x in v + t) + struct.pack('<hh', center, mat)
        body += i32(0) + i32(0)
    return item(MESH, body)


QUAD = mesh(3, [(-10, 40, -10, 0, -65536, 0), (10, 40, -10, 0, -65536, 0),
                (10, 40, 10, 0, -65536, 0), (-10, 40, 10, 0, -65536, 0)],
            [(0, 0), (65536, 0), (65536, 65536), (0, 65536)],
            [((0, 1, 2, 3), (0, 1, 2, 3), 0, 1), ((0, 1, 2, 2), (0, 1, 2, 2), 1, 2)])


def typed_list(class_type, children, tail=b'', radius=0):
    return item(class_type, part_base(radius=radius) + i32(len(children)) + b''.join(children) + tail)


def quad_mesh(material_index=0):
    vertices = [(-256, 0, 256), (256, 0, 256), (256, 0, -256), (-256, 0, -256)]
    body = part_base(radius=363) + i32(4) + i32(4) + i32(1)
    body += b''.join(i32(x) + i32(y) + i32(z) + i32(0) + i32(-0x10000) + i32(0) for x, y, z in vertices)
    body += b''.join(i32(u) + i32(v) for u, v in [(0, 0), (0x10000, 0), (0x10000, 0x10000), (0, 0x10000)])
    body += struct.pack('<10h', 0, 1, 2, 3, 0, 1, 2, 3, 0, material_index) + i32(0) + i32(0)
    return item(MESH, body)


def shape(children, sequences=()):
    return typed_list(SHAPE, children, i32(len(sequences)) + b''.join(i32(s) for s in sequences), radius=363)


NULL = item(NULL_PART, part_base(ident=7))
FRAME = item(BITMAP_FRAME, part_base() + i32(0) + i32(16) + i32(16) + i32(0x100000) + i32(1))
NODE = i32(0) + i32(1) + i32(0) + i32(0) + i32(0x40000000) + i32(0x40000001)

SEEDS = {
    'palette': {
        'plain.ppl': qpal(),
        'shaded.ppl': qpal(shade=(1, 1)),
        'translucent.ppl': qpal(trans=(16, 2, 4)),
        'both.ppl': qpal(shade=(1, 0), trans=(0, 2, 3)),
        'riff256.pal': riff_pal(256),
        'riff16.pal': riff_pal(16),
    },
    'bitmap': {
        'plain.bmp': qbmp(5, 3, 0, False),
        'palette.bmp': qbmp(4, 2, 1, True),
        'windows.bmp': bmp(5, 3),
        'windows_topdown.bmp': bmp(3, 2, top_down=True, colours=16),
        'array.qba': qbma(2),
        'glyphs.qba': qbma(3, user=bytes(range(12)), index_map=(32, 33, 65)),
        'palettes.qba': qbma(1, index_map=(7,), with_palettes=True),
    },
    'font': {
        'plain.qft': qfnt(GLYPHS),
        'palette.qft': qfnt(GLYPHS, flags=1 | 4, justification=0x40 | 4, with_palette=True),
        'wide.qft': qfnt([(0x141, 5, 10, 0), (0x1000, 7, 9, -3)], flags=1 | 2 | 0x200,
                         justification=2 | 0x20, scale=(0x18000, 0x20000)),
    },
    'classio': {
        'one_level.zml': material_list([MATERIALS]),
        'two_levels.zml': material_list([MATERIALS[:2], MATERIALS[2:4]]),
        'material.item': MATERIALS[3],
        'items.bin': MATERIALS[1] + material_list([[MATERIALS[0]]]) + item(0x00140001, b'\0' * 6),
        'null.item': null_part(7),
        'mesh.item': QUAD,
        'empty_list.item': part_list(1, []),
        'tree.item': part_list(1, [null_part(2), QUAD, part_list(4, [null_part(7), QUAD])]),
        'failed_child.item': part_list(1, [null_part(2), item(0x00140001, b'\0' * 6), MATERIALS[1],
                                           null_part(3)]),
        'parts.bin': null_part(5) + QUAD + part_list(6, [null_part(7)]),
    },
    'shape': {
        'box.zv2': shape([quad_mesh()]),
        'frame.zv2': shape([FRAME], sequences=(4, 2)),
        'bsp.zv2': shape([typed_list(BSP, [quad_mesh(0), quad_mesh(1)], i32(1) + NODE + i32(-1))]),
        'detail.zv2': shape([typed_list(DETAIL, [NULL, quad_mesh()], i32(3) + i32(9))]),
        'cells.zv2': shape([typed_list(CELL_ANIM, [NULL, FRAME], i32(0) + i32(3) + i32(0) + i32(1) + i32(1))]),
        'nested.zv2': shape([typed_list(PART_LIST, [NULL, typed_list(PART_LIST, [FRAME])]), NULL]),
    },
    'mledit': {
        'one_level.zml': material_list([MATERIALS]),
        'two_levels.zml': material_list([MATERIALS[:2], MATERIALS[2:4]]),
        'single.zml': material_list([[MATERIALS[0]]]),
    },
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'corpus')
    for target, files in SEEDS.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
