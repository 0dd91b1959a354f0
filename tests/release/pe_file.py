"""The fields of a 32-bit PE file that can differ between two links of the same
objects: the time stamps, wherever the file has one, and the checksum over the
file that covers them."""
import struct

EXPORT_DIRECTORY = 0
RESOURCE_DIRECTORY = 2
DEBUG_DIRECTORY = 6


class PeFile:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.coff = pe + 4
        section_count, optional_size = struct.unpack_from("<H12xH", data, self.coff + 2)
        self.optional = self.coff + 20
        if struct.unpack_from("<H", data, self.optional)[0] != 0x10B:
            raise ValueError("not a 32-bit PE file")
        self.checksum_offset = self.optional + 64
        self.directory_count = struct.unpack_from("<I", data, self.optional + 92)[0]
        table = self.optional + optional_size
        self.sections = []
        for index in range(section_count):
            name, size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * index)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), address, max(size, raw_size),
                                  raw_offset, raw_size))

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def directory(self, index):
        """(rva, size) of a data directory; (0, 0) when the file has none."""
        if index >= self.directory_count:
            return 0, 0
        return struct.unpack_from("<II", self.data, self.optional + 96 + 8 * index)

    def offset(self, rva):
        for _, address, size, raw_offset, raw_size in self.sections:
            if address <= rva < address + size and rva - address < raw_size:
                return raw_offset + rva - address
        raise ValueError(f"RVA {rva:#x} lies in no section's bytes")

    def section_at(self, offset):
        for name, _, _, raw_offset, raw_size in self.sections:
            if raw_offset <= offset < raw_offset + raw_size:
                return name
        return "headers" if offset < self.sections[0][3] else "past the sections"

    def stamp_fields(self):
        """[(name, file offset)] of every time stamp the file holds."""
        fields = [("PE header TimeDateStamp", self.coff + 4)]
        rva, size = self.directory(EXPORT_DIRECTORY)
        if size:
            fields.append(("export directory TimeDateStamp", self.offset(rva) + 4))
        rva, size = self.directory(RESOURCE_DIRECTORY)
        if size:
            base = self.offset(rva)
            pending = [(base, "resource directory")]
            while pending:
                table, name = pending.pop()
                fields.append((f"{name} TimeDateStamp", table + 4))
                named, numbered = struct.unpack_from("<HH", self.data, table + 12)
                for entry in range(named + numbered):
                    key, value = struct.unpack_from("<II", self.data, table + 16 + 8 * entry)
                    if value & 0x80000000:
                        pending.append((base + (value & 0x7FFFFFFF), f"{name} {key:#x}"))
        rva, size = self.directory(DEBUG_DIRECTORY)
        for entry in range(size // 28 if size else 0):
            fields.append((f"debug directory entry {entry} TimeDateStamp", self.offset(rva) + 28 * entry + 4))
        return fields

    def stored_checksum(self):
        return self.u32(self.checksum_offset)

    def computed_checksum(self):
        """The checksum the loader checks: the file's 16-bit words summed with
        the carries folded back, the checksum field counted as 0, plus the length."""
        data = bytearray(self.data)
        data[self.checksum_offset:self.checksum_offset + 4] = b"\0\0\0\0"
        if len(data) % 2:
            data.append(0)
        total = sum(struct.unpack(f"<{len(data) // 2}H", data))
        while total > 0xFFFF:
            total = (total & 0xFFFF) + (total >> 16)
        return (total + len(self.data)) & 0xFFFFFFFF

    def field_at(self, offset):
        """What a differing byte belongs to, for a report."""
        for name, start in self.stamp_fields() + [("PE checksum", self.checksum_offset)]:
            if start <= offset < start + 4:
                return name
        return f"{self.section_at(offset)} byte"
