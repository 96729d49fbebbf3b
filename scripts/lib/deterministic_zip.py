"""Writes a zip whose bytes depend only on the files' contents and names.

    deterministic_zip.py ZIP FOLDER NAME...

Each NAME of FOLDER is stored in name order, deflated, with the time of
SOURCE_DATE_EPOCH (the zip format's 2-second precision, local time taken as
UTC) and fixed attributes: the file's own time, owner and mode never reach
the archive.
"""

import os
import sys
import time
import zipfile


def main(zip_path, folder, names):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    # The zip format cannot say a time before 1980.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name in sorted(names):
            entry = zipfile.ZipInfo(name, date_time)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # MS-DOS: no Unix owner or mode
            entry.external_attr = 0x20  # the archive attribute, as Explorer sets it
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
