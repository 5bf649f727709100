# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
#
# cython: language_level=3, embedsignature=True
# distutils: language = c++
"""tessera: the vlong codec, the lookup3 hashes, the tokenizer and directory
file sets of the tessera C++ library, from Python.

The values are those of the library, bit for bit: bytes written here are read
by C++ programs and the other way round, and a hash is the same in both.
"""

import os as _os

from cpython.object cimport PyObject
from libcpp.string cimport string
from libcpp.vector cimport vector

cdef extern from "tessera/version.h":
    const char *TESSERA_VERSION_STRING

cdef extern from "tessera/fileset.h":
    cdef cppclass CReadFileSet "ReadFileSet":
        CReadFileSet(string &dir_path, string &prefix) except +
        int read_dir() nogil except +
        int length() const
        const string operator[](int i) except +

cdef extern from "fast.h":
    int tessera_python_add_functions(object module_dict,
                                     object module_name) except -1
    int tessera_python_read_dir(CReadFileSet *fs, int *error) nogil except +

__version__ = TESSERA_VERSION_STRING.decode("ascii")

# The per-value calls: encode_vlong, encode_vlongs, decode_vlongs,
# hashlittle, hashlittle2, hashbig, hashword, hashword2, hashlittle_many and
# tokenize.
tessera_python_add_functions(globals(), __name__)
_decode_vlongs_prefix = globals()["_decode_vlongs_prefix"]

__all__ = [
    "__version__", "encode_vlong", "encode_vlongs", "decode_vlongs",
    "VlongReader", "hashlittle", "hashlittle2", "hashbig", "hashword",
    "hashword2", "hashlittle_many", "tokenize", "read_dir", "ReadFileSet",
]


cdef string _fs_bytes(object path, str what) except *:
    # A path as the directory calls take it; a zero byte would end it early,
    # naming another directory, so it is refused as os functions refuse it.
    cdef bytes raw = _os.fsencode(path)
    if b"\0" in raw:
        raise ValueError(f"embedded null byte in {what}")
    return raw


cdef class ReadFileSet:
    """ReadFileSet(path, prefix="")

    The names of the entries of directory path that begin with prefix,
    collected by read_dir(): files, subdirectories, links and any other kind,
    hidden names included, never "." or "..", in the directory's order.

    The object is a sequence of the names collected (len, indexing,
    iteration). Each read_dir() appends the names it finds, so a second scan
    of an unchanged directory lists every name twice.
    """

    cdef CReadFileSet *fs
    cdef readonly object path
    cdef readonly object prefix

    def __cinit__(self, path, prefix=""):
        cdef string p = _fs_bytes(path, "path")
        cdef string x = _fs_bytes(prefix, "prefix")
        self.fs = new CReadFileSet(p, x)
        self.path = path
        self.prefix = prefix

    def __dealloc__(self):
        del self.fs

    def read_dir(self):
        """read_dir() -> int

        Scan the directory once, append the matching names and return how
        many the set now holds. Raises OSError, with the system's errno and
        the path, when the directory cannot be opened; the names are then
        left as they were.
        """
        cdef int n
        cdef int err
        with nogil:
            n = tessera_python_read_dir(self.fs, &err)
        if n < 0:
            raise OSError(err, _os.strerror(err), self.path)
        return n

    def __len__(self):
        return self.fs.length()

    def __getitem__(self, i):
        cdef Py_ssize_t n = self.fs.length()
        cdef Py_ssize_t k = i
        if k < 0:
            k += n
        if k < 0 or k >= n:
            raise IndexError("ReadFileSet index out of range")
        return _os.fsdecode(<bytes>self.fs[0][<int>k])

    def __iter__(self):
        cdef int k
        for k in range(self.fs.length()):
            yield _os.fsdecode(<bytes>self.fs[0][k])

    def __repr__(self):
        return f"ReadFileSet({self.path!r}, {self.prefix!r})"


def read_dir(path, prefix=""):
    """read_dir(path, prefix="") -> list[str]

    Return the names of the entries of directory path that begin with
    prefix, in the directory's order, never "." or "..". path and prefix
    are str, bytes or path-like; names are decoded as os.fsdecode does.
    Raises OSError with the system's errno when the directory cannot be
    opened.
    """
    fs = ReadFileSet(path, prefix)
    fs.read_dir()
    return list(fs)


class VlongReader:
    """VlongReader(file, chunk_size=65536)

    Iterate over the vlong values of a binary file object, read chunk_size
    bytes at a time. A value cut short at the end of the file raises
    ValueError, giving the offset of its first byte counted from where
    reading began (also in the exception's attribute offset).
    """

    def __init__(self, file, chunk_size=65536):
        if chunk_size < 1:
            raise ValueError("chunk_size must be at least 1")
        self._file = file
        self._chunk_size = chunk_size

    def __iter__(self):
        pending = b""
        consumed = 0  # Offset in the file of pending's first byte.
        while True:
            chunk = self._file.read(self._chunk_size)
            if chunk is None:
                raise BlockingIOError("VlongReader needs a blocking file")
            if not isinstance(chunk, (bytes, bytearray)):
                raise TypeError("VlongReader needs a binary file, whose "
                                "read() returns bytes")
            if not chunk:
                break
            data = pending + chunk if pending else chunk
            values, end = _decode_vlongs_prefix(data)
            yield from values
            pending = data[end:]
            consumed += end
        if pending:
            e = ValueError(
                f"vlong cut short at offset {consumed} of "
                f"{consumed + len(pending)} bytes")
            e.offset = consumed
            raise e
