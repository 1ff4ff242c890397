"""Reading the parts of the Windows executable that the checks look at:
its resources, the installer-type marker record, and PNG images."""

import struct
import zlib

import pefile

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
IMAGE_REL_BASED_DIR64 = 10
MARKER_SECTION = b".orbndl"


class Resource:
    def __init__(self, type_id, name_id, language, code_page, data):
        self.type_id = type_id
        self.name_id = name_id
        self.language = language
        self.code_page = code_page
        self.data = data


def resources(pe):
    """Every data entry of the resource tree, in tree order. A named type or
    entry shows as its name (a text) instead of a number."""
    found = []
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        type_id = type_entry.id if type_entry.name is None else str(type_entry.name)
        for name_entry in type_entry.directory.entries:
            name_id = name_entry.id if name_entry.name is None else str(name_entry.name)
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                found.append(Resource(type_id, name_id, language_entry.id, data.CodePage,
                                      pe.get_data(data.OffsetToData, data.Size)))
    return found


def section_named(pe, name):
    matches = [section for section in pe.sections if section.Name.rstrip(b"\0") == name]
    return matches[0] if len(matches) == 1 else None


def section_holding(pe, rva):
    for section in pe.sections:
        if section.VirtualAddress <= rva < section.VirtualAddress + max(section.Misc_VirtualSize, 1):
            return section
    return None


class Marker:
    """The installer-type marker record and the text it points at."""

    def __init__(self, pe):
        self.section = section_named(pe, MARKER_SECTION)
        if self.section is None:
            raise ValueError("no section named %r" % MARKER_SECTION)
        record = self.section.get_data()[:16]
        self.address, self.length = struct.unpack("<QQ", record)
        self.text_rva = self.address - pe.OPTIONAL_HEADER.ImageBase
        self.text_section = section_holding(pe, self.text_rva)
        self.text_offset = pe.get_offset_from_rva(self.text_rva)
        self.text = pe.get_data(self.text_rva, self.length) if self.length < 64 else None


def png_chunks(data):
    """(type, payload, crc_ok) for each chunk; raises on a broken layout."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    chunks = []
    at = 8
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        payload = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        chunks.append((kind, payload, zlib.crc32(kind + payload) == crc))
        at += 12 + length
    return chunks


def decode_png_rgba(data):
    """8-bit RGBA, not interlaced, as rows from the top: (width, height, bytes)."""
    chunks = png_chunks(data)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("not 8-bit RGBA without interlacing")
    raw = zlib.decompress(b"".join(payload for kind, payload, _ in chunks if kind == b"IDAT"))
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        row = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                nearest = (left, up, corner)[distances.index(min(distances))]
                row[x] = (row[x] + nearest) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


def load(path):
    return pefile.PE(path, fast_load=False)
