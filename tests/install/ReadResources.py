#!/usr/bin/env python3
"""Reads the resources of a Windows program (a PE file) back, as Windows finds them:
  ReadResources.py program.exe manifest   the application manifest (RT_MANIFEST 1), as text
  ReadResources.py program.exe icons      each icon group: its name, then one "WxH bits format"
                                          line per image (format: png or bmp, from the image)
  ReadResources.py program.exe version    the fixed file and product versions and every string
                                          of the version information, one "key=value" a line
"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def sections(data):
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        sys.exit('not a PE file')
    count, optional_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(count):
        name, vsize, va, raw_size, raw = struct.unpack_from('<8sIIII', data, table + 40 * i)
        yield name.rstrip(b'\0').decode(), va, raw, raw_size


def resources(data):
    """{type: {name: bytes}} with the first language of each entry."""
    rsrc = next((s for s in sections(data) if s[0] == '.rsrc'), None)
    if not rsrc:
        sys.exit('no resources')
    _, va, raw, _ = rsrc

    def name_of(entry_name):
        if entry_name & 0x80000000:
            at = raw + (entry_name & 0x7FFFFFFF)
            length = struct.unpack_from('<H', data, at)[0]
            return data[at + 2:at + 2 + 2 * length].decode('utf-16-le')
        return entry_name

    def entries(offset):
        named, ids = struct.unpack_from('<HH', data, raw + offset + 12)
        for i in range(named + ids):
            entry_name, target = struct.unpack_from('<II', data, raw + offset + 16 + 8 * i)
            yield name_of(entry_name), target

    result = {}
    for type_name, type_target in entries(0):
        for name, name_target in entries(type_target & 0x7FFFFFFF):
            _, leaf = next(entries(name_target & 0x7FFFFFFF))
            data_va, size = struct.unpack_from('<II', data, raw + leaf)
            at = raw + data_va - va
            result.setdefault(type_name, {})[name] = data[at:at + size]
    return result


def version_strings(block):
    """Walks a VS_VERSIONINFO tree: its fixed versions, and (key, value) of every String."""
    out = []

    def walk(at, end, parents):
        while at + 6 <= end:
            length, value_length, text = struct.unpack_from('<HHH', block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b'\0\0':
                key_end += 2
            key = block[at + 6:key_end].decode('utf-16-le')
            value_at = (key_end + 2 + 3) & ~3
            value_size = value_length * 2 if text else value_length
            if key == 'VS_VERSION_INFO' and value_size >= 52:
                ms_file, ls_file, ms_product, ls_product = struct.unpack_from('<IIII', block, value_at + 8)
                for name, ms, ls in (('FixedFileVersion', ms_file, ls_file), ('FixedProductVersion', ms_product, ls_product)):
                    out.append((name, f'{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}'))
            elif parents[:1] == ['StringFileInfo'] and len(parents) == 2:
                out.append((key, block[value_at:value_at + value_size].decode('utf-16-le').rstrip('\0')))
            walk((value_at + value_size + 3) & ~3, at + length, parents + [key] if key != 'VS_VERSION_INFO' else parents)
            at = (at + length + 3) & ~3

    walk(0, len(block), [])
    return out


def main(path, what):
    data = open(path, 'rb').read()
    found = resources(data)
    if what == 'manifest':
        manifests = found.get(RT_MANIFEST, {})
        if 1 not in manifests:
            sys.exit('no manifest 1')
        sys.stdout.write(manifests[1].decode('utf-8'))
    elif what == 'icons':
        images = found.get(RT_ICON, {})
        for name, group in found.get(RT_GROUP_ICON, {}).items():
            print(f'group {name}')
            count = struct.unpack_from('<H', group, 4)[0]
            for i in range(count):
                width, height, _, _, _, bits, _, image_id = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
                image = images.get(image_id, b'')
                kind = 'png' if image.startswith(b'\x89PNG') else 'bmp' if image[:4] == b'\x28\0\0\0' else 'unknown'
                if kind == 'png':
                    width, height = struct.unpack_from('>II', image, 16)
                elif kind == 'bmp':
                    width, height = struct.unpack_from('<ii', image, 4)
                    height //= 2  # the colour rows and the mask's
                print(f'{width or 256}x{height or 256} {bits} {kind}')
    elif what == 'version':
        versions = found.get(RT_VERSION, {})
        if 1 not in versions:
            sys.exit('no version information 1')
        for key, value in version_strings(versions[1]):
            print(f'{key}={value}')
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
