#!/usr/bin/python3
"""Checks the built lumra.exe without running it: header settings, the
imports the manifest exists for, the resource directory, the version block,
the icon group, the manifest and the installer-type marker section.

  check_pe.py EXE --ico icons/Lumra.ico --manifest src/windows/lumra.manifest
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

import pe_parts

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
    return condition


def expect_equal(actual, expected, what):
    return expect(actual == expected, "%s: %r, expected %r" % (what, actual, expected))


# --- header -----------------------------------------------------------------

def check_header(pe):
    file_header = pe.FILE_HEADER
    optional = pe.OPTIONAL_HEADER
    expect_equal(file_header.Machine, 0x8664, "machine (x86-64)")
    expect_equal(optional.Magic, 0x20B, "optional header magic (PE32+)")
    expect(file_header.Characteristics & 0x0002, "not marked as an executable image")
    expect(file_header.Characteristics & 0x0020, "not large-address aware")
    expect(not file_header.Characteristics & 0x0001, "base relocations stripped")
    expect_equal(optional.Subsystem, 2, "subsystem (Windows graphical user interface)")
    expect_equal((optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (6, 0),
                 "subsystem version")
    expect_equal((optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion),
                 (6, 0), "operating-system version")
    expect_equal((optional.SizeOfStackReserve, optional.SizeOfStackCommit), (1048576, 4096),
                 "main thread stack reserve and commit")
    expect_equal((optional.SizeOfHeapReserve, optional.SizeOfHeapCommit), (1048576, 4096),
                 "heap reserve and commit")
    # High-entropy VA 0x20, dynamic base 0x40, NX compatible 0x100, terminal-server aware 0x8000.
    expect_equal(hex(optional.DllCharacteristics), hex(0x8160), "DLL characteristics")
    relocations = optional.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    expect(relocations.Size > 0, "no base relocations")


def check_imports(pe):
    imports = {entry.dll.lower(): entry for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    comctl = imports.get(b"comctl32.dll")
    if expect(comctl is not None, "comctl32.dll is not imported"):
        names = [symbol.name for symbol in comctl.imports]
        expect_equal(names, [b"TaskDialogIndirect"], "comctl32.dll imports")
    delayed = [entry.dll.lower() for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    expect(b"comctl32.dll" not in delayed, "comctl32.dll is delay-loaded, not imported directly")
    # The WebView2 loader is taken at run time, so its absence cannot stop the process loading.
    expect(b"webview2loader.dll" not in imports and b"webview2loader.dll" not in delayed,
           "WebView2Loader.dll is imported")


# --- resources ----------------------------------------------------------------

def check_directory(found):
    types = []
    for resource in found:
        if resource.type_id not in types:
            types.append(resource.type_id)
    expect_equal(types, [3, 14, 16, 24], "resource types")
    ids = {}
    for resource in found:
        expect(isinstance(resource.type_id, int) and isinstance(resource.name_id, int),
               "named resource entry %r/%r" % (resource.type_id, resource.name_id))
        expect_equal(resource.language, 1033, "language of %r/%r" % (resource.type_id, resource.name_id))
        expect_equal(resource.code_page, 0, "code page of %r/%r" % (resource.type_id, resource.name_id))
        ids.setdefault(resource.type_id, []).append(resource.name_id)
    expect_equal(ids.get(3), [1, 2, 3, 4, 5, 6], "icon IDs")
    expect_equal(ids.get(14), [32512], "icon group IDs")
    expect_equal(ids.get(16), [1], "version IDs")
    expect_equal(ids.get(24), [1], "manifest IDs")


class Node:
    def __init__(self, data, at):
        self.length, self.value_length, self.kind = struct.unpack_from("<HHH", data, at)
        end = at + 6
        while data[end:end + 2] != b"\0\0":
            end += 2
        self.key = data[at + 6:end].decode("utf-16-le")
        value_at = align4(end + 2)
        value_bytes = self.value_length * 2 if self.kind == 1 else self.value_length
        self.value = data[value_at:value_at + value_bytes]
        self.children = []
        child_at = align4(value_at + value_bytes)
        while child_at < at + self.length:
            child = Node(data, child_at)
            self.children.append(child)
            child_at = align4(child_at + child.length)

    def shape(self):
        return (self.key, self.length, self.value_length, self.kind)


def align4(offset):
    return (offset + 3) & ~3


def check_version(data):
    expect_equal(len(data), 460, "version block size")
    root = Node(data, 0)
    expect_equal(root.shape(), ("VS_VERSION_INFO", 460, 52, 0), "root node (key, length, value length, type)")
    fixed = struct.unpack("<13I", root.value)
    expect_equal(fixed, (
        0xFEEF04BD,              # signature
        0x10000,                 # structure version 1.0
        (2 << 16) | 4, 7 << 16,  # file version 2.4.7.0
        (2 << 16) | 4, 7 << 16,  # product version 2.4.7.0
        0x3F, 0,                 # flags mask, flags
        0x40004, 1, 0,           # Windows NT with 32-bit interfaces, application, no subtype
        0, 0,                    # file date
    ), "fixed file information")
    expect_equal([child.key for child in root.children], ["StringFileInfo", "VarFileInfo"],
                 "root's children")
    if len(root.children) != 2:
        return
    strings, variables = root.children
    expect_equal(strings.shape(), ("StringFileInfo", 300, 0, 1), "StringFileInfo node")
    expect_equal([table.shape() for table in strings.children], [("000004b0", 264, 0, 1)],
                 "string tables")
    if strings.children:
        seen = [(node.key, node.value.decode("utf-16-le"), node.length, node.value_length, node.kind)
                for node in strings.children[0].children]
        expect_equal(seen, [
            ("CompanyName", "tolvanic\0", 50, 9, 1),
            ("FileDescription", "Lumra\0", 52, 6, 1),
            ("FileVersion", "0.1.0\0", 44, 6, 1),
            ("ProductName", "Lumra\0", 44, 6, 1),
            ("ProductVersion", "0.1.0\0", 48, 6, 1),
        ], "strings (key, value, node length, value length, type)")
    expect_equal(variables.shape(), ("VarFileInfo", 68, 0, 1), "VarFileInfo node")
    expect_equal([(node.shape(), node.value) for node in variables.children],
                 [(("Translation", 36, 4, 0), struct.pack("<HH", 0x0000, 0x04B0))],
                 "translation")


def ico_images(path):
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for index in range(count):
        entry = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        images.append((entry[:7], data[entry[7]:entry[7] + entry[6]]))
    return images


def check_icons(found, ico_path):
    group = [resource.data for resource in found if resource.type_id == 14]
    icons = {resource.name_id: resource.data for resource in found if resource.type_id == 3}
    if not expect(len(group) == 1, "no single icon group"):
        return
    expect_equal(struct.unpack_from("<HHH", group[0], 0), (0, 1, 6), "icon group header")
    expect_equal(len(group[0]), 6 + 6 * 14, "icon group size")
    entries = [struct.unpack_from("<BBBBHHIH", group[0], 6 + 14 * index) for index in range(6)]
    sizes = (256, 128, 64, 48, 32, 16)
    artwork = ico_images(ico_path)
    for index, (entry, size) in enumerate(zip(entries, sizes)):
        width, height, colours, reserved, planes, bits, byte_count, icon_id = entry
        what = "icon group entry %d" % (index + 1)
        stored = size % 256
        expect_equal((width, height, colours, reserved, planes, bits, icon_id),
                     (stored, stored, 0, 0, 1, 32, index + 1), what)
        image = icons.get(icon_id, b"")
        expect_equal(byte_count, len(image), what + " byte count")
        expect(image == artwork[index][1], "icon %d is not the icon file's image %d" % (icon_id, index + 1))
        check_png(image, size, "icon %d" % icon_id)


def check_png(image, size, what):
    try:
        chunks = pe_parts.png_chunks(image)
    except (ValueError, struct.error) as error:
        failures.append("%s: %s" % (what, error))
        return
    expect(all(crc_ok for _, _, crc_ok in chunks), what + ": bad chunk CRC")
    kinds = [kind for kind, _, _ in chunks]
    idat = kinds.count(b"IDAT")
    expect_equal(kinds, [b"IHDR", b"bKGD"] + [b"IDAT"] * idat + [b"IEND"], what + " chunks")
    expect(idat >= 1, what + ": no image data")
    expect(all(len(payload) <= 8192 for kind, payload, _ in chunks if kind == b"IDAT"),
           what + ": an image data piece over 8192 bytes")
    header = struct.unpack(">IIBBBBB", chunks[0][1])
    expect_equal(header, (size, size, 8, 6, 0, 0, 0), what + " header (RGBA, 8 bits, not interlaced)")
    if len(chunks) > 1:
        expect_equal(chunks[1][1], struct.pack(">HHH", 255, 255, 255), what + " background (white)")


MANIFEST_NS = "{urn:schemas-microsoft-com:asm.v1}"


def check_manifest(found, manifest_path):
    data = [resource.data for resource in found if resource.type_id == 24]
    if not expect(len(data) == 1, "no single manifest"):
        return
    text = data[0]
    expect_equal(text, open(manifest_path, "rb").read(), "manifest bytes")
    expect_equal(len(text), 334, "manifest size")
    expect(not text.startswith(b"\xef\xbb\xbf"), "manifest has a byte-order mark")
    expect(b"<?xml" not in text, "manifest has an XML declaration")
    expect(b"\n" not in text and b"\r" not in text, "manifest is not one line")
    expect(text.startswith(b" ") and text.endswith(b" "), "manifest does not begin and end with a blank")
    root = ElementTree.fromstring(text.decode("utf-8"))
    expect_equal((root.tag, root.attrib), (MANIFEST_NS + "assembly", {"manifestVersion": "1.0"}),
                 "manifest root")
    elements = [element.tag for element in root.iter()]
    expect_equal(elements, [MANIFEST_NS + tag for tag in
                            ("assembly", "dependency", "dependentAssembly", "assemblyIdentity")],
                 "manifest elements")
    identity = root.find("./%sdependency/%sdependentAssembly/%sassemblyIdentity" % ((MANIFEST_NS,) * 3))
    if expect(identity is not None, "manifest names no assembly"):
        expect_equal(identity.attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        }, "dependency")


# --- the installer-type marker ------------------------------------------------

def check_marker(pe):
    try:
        marker = pe_parts.Marker(pe)
    except ValueError as error:
        failures.append(str(error))
        return
    section = marker.section
    expect_equal(section.Misc_VirtualSize, 16, "marker section size")
    expect_equal(section.SizeOfRawData, 512, "marker section size in the file")
    # Initialised data, readable, writable; nothing else.
    expect_equal(hex(section.Characteristics), hex(0xC0000040), "marker section flags")
    expect_equal(marker.length, 3, "marker text length")
    expect_equal(marker.text, b"UNK", "marker text")
    text_section = marker.text_section
    if expect(text_section is not None, "marker text outside the image"):
        expect_equal(text_section.Name.rstrip(b"\0"), b".rdata", "section of the marker text")
        expect(not text_section.Characteristics & 0x80000000, "marker text is in writable data")
    # Type 0 entries only pad a block; they relocate nothing.
    relocated = [entry.type for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])
                 for entry in block.entries if entry.rva == section.VirtualAddress and entry.type != 0]
    expect_equal(relocated, [pe_parts.IMAGE_REL_BASED_DIR64], "base relocation of the marker pointer")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--ico", required=True)
    parser.add_argument("--manifest", required=True)
    options = parser.parse_args()

    pe = pe_parts.load(options.exe)
    check_header(pe)
    check_imports(pe)
    found = pe_parts.resources(pe)
    check_directory(found)
    versions = [resource.data for resource in found if resource.type_id == 16]
    if expect(len(versions) == 1, "no single version block"):
        check_version(versions[0])
    check_icons(found, options.ico)
    check_manifest(found, options.manifest)
    check_marker(pe)

    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("check_pe: %s passes every check" % options.exe)
    return 0


if __name__ == "__main__":
    sys.exit(main())
