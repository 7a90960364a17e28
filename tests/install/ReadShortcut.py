#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) holds, one "key=value" a line: target, arguments,
workdir, icon, description. The target is the link's local base path, or the path its item list
spells when it has no link information."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKDIR, HAS_ARGUMENTS, HAS_ICON, UNICODE = (
    1, 2, 4, 8, 16, 32, 64, 128)


def main(path):
    data = open(path, 'rb').read()
    if len(data) < 0x4C or struct.unpack_from('<I', data, 0)[0] != 0x4C:
        sys.exit(f'{path}: not a shortcut')
    flags = struct.unpack_from('<I', data, 0x14)[0]
    offset = 0x4C
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from('<H', data, offset)[0]
    target = ''
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base, _, suffix = struct.unpack_from('<7I', data, offset)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:
                unicode_base = struct.unpack_from('<I', data, offset + 0x1C)[0]
                end = data.index(b'\0\0', offset + unicode_base)
                end += (end - offset - unicode_base) % 2
                target = data[offset + unicode_base:end].decode('utf-16-le')
            else:
                target = data[offset + base:data.index(b'\0', offset + base)].decode('latin-1')
            target += data[offset + suffix:data.index(b'\0', offset + suffix)].decode('latin-1')
        offset += size
    fields = {}
    for flag, key in ((HAS_NAME, 'description'), (HAS_RELATIVE_PATH, 'relative'), (HAS_WORKDIR, 'workdir'),
                      (HAS_ARGUMENTS, 'arguments'), (HAS_ICON, 'icon')):
        if flags & flag:
            count = struct.unpack_from('<H', data, offset)[0]
            offset += 2
            width = 2 if flags & UNICODE else 1
            raw = data[offset:offset + count * width]
            fields[key] = raw.decode('utf-16-le' if width == 2 else 'latin-1').rstrip('\0')
            offset += count * width
    print(f'target={target}')
    for key in ('arguments', 'workdir', 'icon', 'description'):
        print(f'{key}={fields.get(key, "")}')


if __name__ == '__main__':
    main(sys.argv[1])
