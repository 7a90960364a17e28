#!/usr/bin/env python3
"""The Windows program's resources as Windows reads them from Skinwell.exe: a manifest that asks
for administrator rights, per-monitor DPI awareness (V2), long paths and Common Controls 6; the
icon with 16, 32, 48 and 256 pixel images, the emblem's olive disc on a transparent ground; and the
version information of this version, publisher and licence.
Usage: WindowsResourcesTest.py <Skinwell.exe> <version> <file version> <company> <copyright>"""
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ReadResources  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main(exe, version, file_version, company, copyright_line):
    found = ReadResources.resources(open(exe, 'rb').read())

    manifest = found.get(ReadResources.RT_MANIFEST, {}).get(1)
    check(manifest is not None, 'no manifest resource 1')
    if manifest:
        root = ElementTree.fromstring(manifest)
        ns = {'v1': 'urn:schemas-microsoft-com:asm.v1', 'v3': 'urn:schemas-microsoft-com:asm.v3',
              'ws2005': 'http://schemas.microsoft.com/SMI/2005/WindowsSettings',
              'ws2016': 'http://schemas.microsoft.com/SMI/2016/WindowsSettings'}
        level = root.find('v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel', ns)
        check(level is not None and level.get('level') == 'requireAdministrator' and level.get('uiAccess') == 'false',
              'the manifest does not ask for administrator rights')
        settings = root.find('v3:application/v3:windowsSettings', ns)
        value = lambda path: (settings.findtext(path, namespaces=ns) or '').strip() if settings is not None else ''
        check(value('ws2016:dpiAwareness') == 'PerMonitorV2', 'the manifest is not per-monitor DPI aware (V2)')
        check(value('ws2005:dpiAware') == 'true/pm', 'the manifest has no per-monitor dpiAware for older systems')
        check(value('ws2016:longPathAware') == 'true', 'the manifest is not long-path aware')
        controls = [a for a in root.findall('v1:dependency/v1:dependentAssembly/v1:assemblyIdentity', ns)
                    if a.get('name') == 'Microsoft.Windows.Common-Controls']
        check(len(controls) == 1 and controls[0].get('version') == '6.0.0.0' and
              controls[0].get('publicKeyToken') == '6595b64144ccf1df', 'the manifest does not ask for Common Controls 6')

    groups = found.get(ReadResources.RT_GROUP_ICON, {})
    check(list(groups) == ['IDI_ICON1'], f'the icon groups are {list(groups)}, not IDI_ICON1 alone')
    images = found.get(ReadResources.RT_ICON, {})
    sizes = []
    for group in groups.values():
        for i in range(struct.unpack_from('<H', group, 4)[0]):
            width, _, _, _, _, bits, size, image_id = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
            image = images.get(image_id, b'')
            check(len(image) == size, f'icon image {image_id} is not the size its group says')
            width = width or 256
            sizes.append(width)
            if width == 256:
                check(image.startswith(b'\x89PNG\r\n\x1a\n') and struct.unpack_from('>II', image, 16) == (256, 256),
                      'the 256 pixel icon is not a 256 x 256 PNG')
                continue
            header, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from('<IiiHH', image, 0)
            check((header, bmp_width, bmp_height, bmp_bits, bits) == (40, width, 2 * width, 32, 32),
                  f'the {width} pixel icon is not a 32-bit bitmap with its mask')
            pixels = [struct.unpack_from('<BBBB', image, 40 + 4 * p) for p in range(width * width)]
            # BGRA: the corner transparent, most of the disc the emblem's olive (green above blue).
            olive = sum(1 for b, g, r, a in pixels if a == 255 and g > b + 20)
            check(pixels[0][3] == 0, f'the {width} pixel icon\'s corner is not transparent')
            check(olive >= 0.4 * len(pixels), f'the {width} pixel icon is not the olive emblem ({olive} olive pixels)')
    check(sorted(sizes) == [16, 32, 48, 256], f'the icon\'s images are {sorted(sizes)} pixels, not 16, 32, 48 and 256')

    info = dict(ReadResources.version_strings(found.get(ReadResources.RT_VERSION, {}).get(1, b'')))
    wanted = {'FixedFileVersion': file_version, 'FixedProductVersion': file_version, 'FileVersion': file_version,
              'ProductVersion': version, 'ProductName': 'Skinwell', 'CompanyName': company,
              'LegalCopyright': copyright_line, 'OriginalFilename': 'Skinwell.exe'}
    for key, value in wanted.items():
        check(info.get(key) == value, f'the version information\'s {key} is {info.get(key)!r}, not {value!r}')
    check('Skinwell' in info.get('FileDescription', ''), 'the version information has no FileDescription')

    for failure in failures:
        print(f'FAILED: {failure}', file=sys.stderr)
    if failures:
        sys.exit(1)
    print('WindowsResourcesTest: passed')


if __name__ == '__main__':
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
