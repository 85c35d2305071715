"""Makes the benchmark's drives and archives with Python's zipfile.

    make_archives.py WORK [--large]

WORK/rot-SIZE/{ours,peer}: an installation whose RLE.ZIP holds pictures of
40-47 KB (20 for 1 MiB, 200 otherwise), padded with one stored member to the
size; WORK/zip-SIZE/{ours,peer}/RLE.ZIP the same archives for the comment
update; WORK/many-N/MN.ZIP N small members; WORK/rot-10000: an installation
whose RLE.ZIP has 10,000 members.
"""
import os
import random
import shutil
import struct
import sys
import zipfile

MIB = 1 << 20
rng = random.Random(2026)


def noise(n):
    # Pictures compress a little, as run-length data does: runs of repeats.
    out = bytearray()
    while len(out) < n:
        out += bytes([rng.randrange(256)]) * rng.choice((1, 1, 1, 2, 3))
    return bytes(out[:n])


def logo(n):
    """About n bytes (never more): a 640 by 480 4-bit run-length bitmap whose
    runs reach its end-of-bitmap mark after 480 lines, as the run checks
    before it builds a picture into WIN.COM; runs of random lengths and
    colours, which deflate hardly shrinks."""
    runs_per_line = max(1, (n - 118 - 2) // 480 // 2 - 1)
    body = bytearray()
    for _ in range(480):
        cuts = sorted(rng.sample(range(1, 640), runs_per_line - 1))
        lengths = [b - a for a, b in zip([0] + cuts, cuts + [640])]
        for length in lengths:
            while length > 0:
                part = min(length, 255)
                body += bytes([part, rng.randrange(256)])
                length -= part
        body += b'\0\0'
    body += b'\0\1'
    size = 118 + len(body)
    header = b'BM' + struct.pack('<IHHI', size, 0, 0, 118)
    info = struct.pack('<IiiHHIIiiII', 40, 640, 480, 1, 4, 2, len(body), 0, 0, 16, 0)
    palette = bytes(range(64))
    return header + info + palette + bytes(body)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def archive(path, members, filler=0):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(name, data)
        if filler > 0:
            # Random bytes, stored: what would not compress anyway.
            with z.open(zipfile.ZipInfo('FILLER.DAT'), 'w', force_zip64=filler > 2**31) as f:
                left = filler
                while left > 0:
                    chunk = min(left, 16 * MIB)
                    f.write(os.urandom(chunk))
                    left -= chunk
        z.comment = members[0][0].encode()


def installation(folder, zip_path):
    write(f'{folder}/WINDOWS/SYSTEM/WIN.CNF', loader)
    write(f'{folder}/WINDOWS/SYSTEM/VGALOGO.LGO', logo_code)
    write(f'{folder}/WINDOWS/WIN.COM', win_com)
    write(f'{folder}/WINDOWS/WINCOM.SAV', win_com)
    os.makedirs(f'{folder}/WINDOWS/RLE', exist_ok=True)
    shutil.copyfile(zip_path, f'{folder}/WINDOWS/RLE/RLE.ZIP')


work = sys.argv[1]
large = '--large' in sys.argv[2:]
loader, logo_code, win_com = noise(40000), noise(4000), noise(90000)
pictures = [(f'P{i:03d}.RLE', logo(40000 + rng.randrange(7600))) for i in range(200)]

sizes = [('1MiB', 1 * MIB, 20), ('8.6MB', 0, 200), ('100MiB', 100 * MIB, 200)]
if large:
    sizes.append(('1GiB', 1024 * MIB, 200))
for label, size, count in sizes:
    made = f'{work}/{label}.ZIP'
    members = pictures[:count]
    plain = sum(len(d) for _, d in members)
    archive(made, members, max(0, size - plain - 200 * count) if size else 0)
    for side in ('ours', 'peer'):
        installation(f'{work}/rot-{label}/{side}', made)
        os.makedirs(f'{work}/zip-{label}/{side}', exist_ok=True)
        shutil.copyfile(made, f'{work}/zip-{label}/{side}/RLE.ZIP')
    os.remove(made)
    print(label, os.path.getsize(f'{work}/zip-{label}/ours/RLE.ZIP'), 'bytes')

for count in (20, 200, 2000, 10000):
    members = [(f'S{i:05d}.RLE', logo(500 + rng.randrange(1500))) for i in range(count)]
    archive(f'{work}/many-{count}/M{count}.ZIP', members)
    if count == 10000:
        for side in ('ours', 'peer'):
            installation(f'{work}/rot-10000/{side}', f'{work}/many-{count}/M{count}.ZIP')

# What a rotation meets beside its work: more members (6 KB each), and more
# files in the current folder and in WINDOWS (8.6 MB / 200 members).
for count in (200, 2000, 10000):
    members = [(f'M{i:05d}.RLE', logo(6000)) for i in range(count)]
    made = f'{work}/members-{count}.ZIP'
    archive(made, members)
    installation(f'{work}/rot-members-{count}', made)
    os.remove(made)
made = f'{work}/files.ZIP'
archive(made, pictures)
for count in (0, 500, 5000):
    drive = f'{work}/rot-files-{count}'
    installation(drive, made)
    for i in range(count):
        for folder in (drive, f'{drive}/WINDOWS'):
            write(f'{folder}/F{i:05d}.DAT', b'')
os.remove(made)
