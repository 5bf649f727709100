// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The module's calls that a script makes once per value, key or line: the
// codec, the hashes and the tokenizer. They are written on the plain
// CPython API with METH_FASTCALL, where the arguments arrive as a C array
// and bytes are read in place: a hash of a short key then costs about the
// interpreter's own call, where a generated wrapper (pybind11, Cython's
// typed arguments) spends two to three times as long converting the
// arguments as the library spends on the key (see bench/results.md, "Python
// module"). The rest of the module, whose calls are few, is in tessera.pyx.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bulk.h"
#include "fast.h"
#include "tessera/lookup3.h"
#include "tessera/string_utils.h"
#include "tessera/vlong.h"

namespace {

// Inputs at least this long are worked on with the GIL released, so that
// other threads run meanwhile; below it the release costs more than it
// frees.
constexpr Py_ssize_t kReleaseGilBytes = 64 * 1024;

// The library's counts are signed 32-bit, so longer inputs go to it in
// pieces of at most this many bytes.
constexpr Py_ssize_t kMaxPiece = INT_MAX;

// ---------------------------------------------------------------------------
// Arguments.

// Matches positional and keyword arguments to `names` (nmax of them, the
// first nreq required) into out[], which the caller has set to nullptr.
// Returns false with a TypeError set on a missing, repeated or unknown one.
// Past the first npos (nmax by default), arguments are keyword-only.
bool ParseArgs(const char *func, PyObject *const *args, Py_ssize_t nargs,
               PyObject *kwnames, const char *const *names, int nreq, int nmax,
               PyObject **out, int npos = -1) {
  if (npos < 0) npos = nmax;
  if (nargs > npos) {
    PyErr_Format(PyExc_TypeError,
                 "%s() takes at most %d positional arguments (%zd given)", func,
                 npos, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  if (kwnames != nullptr) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      PyObject *key = PyTuple_GET_ITEM(kwnames, k);
      int slot = -1;
      for (int j = 0; j < nmax; ++j) {
        if (PyUnicode_CompareWithASCIIString(key, names[j]) == 0) {
          slot = j;
          break;
        }
      }
      if (slot < 0) {
        PyErr_Format(PyExc_TypeError,
                     "%s() got an unexpected keyword argument '%U'", func, key);
        return false;
      }
      if (out[slot] != nullptr) {
        PyErr_Format(PyExc_TypeError,
                     "%s() got multiple values for argument '%s'", func,
                     names[slot]);
        return false;
      }
      out[slot] = args[nargs + k];
    }
  }
  for (int j = 0; j < nreq; ++j) {
    if (out[j] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", func,
                   names[j]);
      return false;
    }
  }
  return true;
}

// An unsigned 32-bit seed or word; OverflowError outside 0..2^32-1.
bool ToUint32(PyObject *obj, uint32_t *out) {
  if (!PyLong_Check(obj)) {
    PyObject *index = PyNumber_Index(obj);
    if (index == nullptr) return false;
    bool ok = ToUint32(index, out);
    Py_DECREF(index);
    return ok;
  }
  unsigned long v = PyLong_AsUnsignedLong(obj);
  if (v == static_cast<unsigned long>(-1) && PyErr_Occurred()) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_OverflowError,
                      "value outside the unsigned 32-bit range");
    }
    return false;
  }
  if (v > UINT32_MAX) {
    PyErr_SetString(PyExc_OverflowError,
                    "value outside the unsigned 32-bit range");
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// A signed 64-bit value; OverflowError outside -2^63..2^63-1.
bool ToInt64(PyObject *obj, long *out) {
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(obj, &overflow);
  if (overflow != 0) {
    PyErr_SetString(PyExc_OverflowError, "int outside the signed 64-bit range");
    return false;
  }
  if (v == -1 && PyErr_Occurred()) return false;
  *out = v;
  return true;
}

// The bytes of a key: bytes and str (its UTF-8 form, which the str keeps)
// are read in place without a buffer request, anything else through the
// buffer protocol, C-contiguous.
class Bytes {
 public:
  // Only the owner marks a buffer as held: clearing the whole Py_buffer
  // costs a short call a noticeable part of its time.
  Bytes() { view_.obj = nullptr; }
  Bytes(const Bytes &) = delete;
  Bytes &operator=(const Bytes &) = delete;
  ~Bytes() {
    if (view_.obj != nullptr) PyBuffer_Release(&view_);
  }

  bool Get(PyObject *obj) {
    if (PyBytes_Check(obj)) {
      data_ = PyBytes_AS_STRING(obj);
      size_ = PyBytes_GET_SIZE(obj);
      return true;
    }
    if (PyUnicode_Check(obj)) {
      data_ = PyUnicode_AsUTF8AndSize(obj, &size_);
      return data_ != nullptr;
    }
    if (PyObject_GetBuffer(obj, &view_, PyBUF_SIMPLE) != 0) return false;
    data_ = static_cast<const char *>(view_.buf);
    size_ = view_.len;
    return true;
  }

  const char *data() const { return data_; }
  Py_ssize_t size() const { return size_; }

 private:
  Py_buffer view_;
  const char *data_ = nullptr;
  Py_ssize_t size_ = 0;
};

// A buffer of fixed-size integers, by its format: 'q', 'l' or 'n' of 8
// bytes for int64, 'I' or 'L' of 4 bytes for uint32, in native or
// little-endian order. Any shape is taken when C-contiguous, one dimension
// with any stride otherwise.
bool IsIntFormat(const Py_buffer &view, Py_ssize_t itemsize,
                 const char *letters) {
  if (view.itemsize != itemsize) return false;
  const char *f = view.format != nullptr ? view.format : "B";
  if (*f == '@' || *f == '=' || *f == '<') ++f;
  return f[0] != '\0' && f[1] == '\0' && std::strchr(letters, f[0]) != nullptr;
}

// The items of such a buffer as a contiguous, aligned array: the buffer
// itself when it is one, else a copy.
template <typename T>
class Items {
 public:
  Items() = default;
  Items(const Items &) = delete;
  Items &operator=(const Items &) = delete;
  ~Items() {
    if (view_.obj != nullptr) PyBuffer_Release(&view_);
  }

  // Returns 1 when `obj` is such a buffer and its items are ready, 0 when it
  // offers no buffer (nothing set), -1 with an exception set otherwise.
  int Get(PyObject *obj, const char *letters, const char *what) {
    if (!PyObject_CheckBuffer(obj)) return 0;
    if (PyObject_GetBuffer(obj, &view_, PyBUF_RECORDS_RO) != 0) return -1;
    if (!IsIntFormat(view_, sizeof(T), letters)) {
      PyErr_Format(PyExc_TypeError,
                   "a buffer of %s is required, not one of format '%s' "
                   "(itemsize %zd)",
                   what, view_.format != nullptr ? view_.format : "B",
                   view_.itemsize);
      return -1;
    }
    count_ = view_.len / static_cast<Py_ssize_t>(sizeof(T));
    auto address = reinterpret_cast<uintptr_t>(view_.buf);
    if (PyBuffer_IsContiguous(&view_, 'C') && address % alignof(T) == 0) {
      data_ = static_cast<const T *>(view_.buf);
      return 1;
    }
    if (!PyBuffer_IsContiguous(&view_, 'C') && view_.ndim != 1) {
      PyErr_SetString(PyExc_ValueError,
                      "a buffer of more than one dimension must be "
                      "C-contiguous");
      return -1;
    }
    try {
      copy_.resize(static_cast<size_t>(count_));
    } catch (const std::bad_alloc &) {
      PyErr_NoMemory();
      return -1;
    }
    const char *p = static_cast<const char *>(view_.buf);
    Py_ssize_t stride = PyBuffer_IsContiguous(&view_, 'C')
                            ? static_cast<Py_ssize_t>(sizeof(T))
                            : view_.strides[0];
    for (Py_ssize_t i = 0; i < count_; ++i) {
      std::memcpy(&copy_[static_cast<size_t>(i)], p + i * stride, sizeof(T));
    }
    data_ = copy_.data();
    return 1;
  }

  const T *data() const { return data_; }
  Py_ssize_t count() const { return count_; }

 private:
  Py_buffer view_{};
  std::vector<T> copy_;
  const T *data_ = nullptr;
  Py_ssize_t count_ = 0;
};

// ---------------------------------------------------------------------------
// The codec.

PyObject *EncodeVlong(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames) {
  static const char *const names[] = {"v"};
  PyObject *a[1] = {nullptr};
  if (!ParseArgs("encode_vlong", args, nargs, kwnames, names, 1, 1, a)) {
    return nullptr;
  }
  long v;
  if (!ToInt64(a[0], &v)) return nullptr;
  char buf[9];
  char *p = buf;
  int left = sizeof buf;
  if (write_vlong(&p, &left, v) != 0) {
    PyErr_SetString(PyExc_SystemError, "write_vlong: nine bytes did not fit");
    return nullptr;
  }
  return PyBytes_FromStringAndSize(buf, p - buf);
}

// Encodes count values into `out`, which has room for nine bytes each, and
// returns the bytes written. Pieces keep the library's count in range.
Py_ssize_t EncodeInto(const long *values, size_t count, char *out) {
  constexpr size_t kPieceValues = kMaxPiece / 9;
  char *p = out;
  while (count > 0) {
    size_t n = count < kPieceValues ? count : kPieceValues;
    int left = static_cast<int>(n * 9);
    size_t done = tessera_python::WriteVlongs(&p, &left, values, n);
    (void)done;  // Nine bytes a value always fit.
    values += n;
    count -= n;
  }
  return p - out;
}

PyObject *EncodeVlongs(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                       PyObject *kwnames) {
  static const char *const names[] = {"values"};
  PyObject *a[1] = {nullptr};
  if (!ParseArgs("encode_vlongs", args, nargs, kwnames, names, 1, 1, a)) {
    return nullptr;
  }
  Items<long> items;
  int got = items.Get(a[0], "qln", "signed 64-bit integers (array('q'))");
  if (got < 0) return nullptr;
  if (got == 1) {
    size_t count = static_cast<size_t>(items.count());
    if (count > static_cast<size_t>(PY_SSIZE_T_MAX) / 9)
      return PyErr_NoMemory();
    PyObject *out =
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(count * 9));
    if (out == nullptr) return nullptr;
    Py_ssize_t written;
    if (count * 9 >= static_cast<size_t>(kReleaseGilBytes)) {
      Py_BEGIN_ALLOW_THREADS;
      written = EncodeInto(items.data(), count, PyBytes_AS_STRING(out));
      Py_END_ALLOW_THREADS;
    } else {
      written = EncodeInto(items.data(), count, PyBytes_AS_STRING(out));
    }
    if (_PyBytes_Resize(&out, written) != 0) return nullptr;
    return out;
  }
  // A sequence of ints, converted a block at a time.
  PyObject *seq = PySequence_Fast(
      a[0], "encode_vlongs() takes a sequence of ints or a buffer of int64");
  if (seq == nullptr) return nullptr;
  Py_ssize_t count = PySequence_Fast_GET_SIZE(seq);
  PyObject **objs = PySequence_Fast_ITEMS(seq);
  if (count > PY_SSIZE_T_MAX / 9) {
    Py_DECREF(seq);
    return PyErr_NoMemory();
  }
  PyObject *out = PyBytes_FromStringAndSize(nullptr, count * 9);
  if (out == nullptr) {
    Py_DECREF(seq);
    return nullptr;
  }
  char *p = PyBytes_AS_STRING(out);
  constexpr Py_ssize_t kBlock = 512;
  long block[kBlock];
  for (Py_ssize_t i = 0; i < count; i += kBlock) {
    Py_ssize_t n = count - i < kBlock ? count - i : kBlock;
    for (Py_ssize_t j = 0; j < n; ++j) {
      PyObject *item = objs[i + j];
      if (!PyLong_Check(item) && !PyIndex_Check(item)) {
        PyErr_Format(PyExc_TypeError,
                     "encode_vlongs() takes ints, not '%.100s' (at index %zd)",
                     Py_TYPE(item)->tp_name, i + j);
        Py_DECREF(out);
        Py_DECREF(seq);
        return nullptr;
      }
      if (!ToInt64(item, &block[j])) {
        Py_DECREF(out);
        Py_DECREF(seq);
        return nullptr;
      }
    }
    p += EncodeInto(block, static_cast<size_t>(n), p);
  }
  Py_DECREF(seq);
  if (_PyBytes_Resize(&out, p - PyBytes_AS_STRING(out)) != 0) return nullptr;
  return out;
}

// Decodes the whole values of data[0..size) a block at a time, handing each
// block to sink(values, n), which returns false to stop with an exception
// set. Returns the offset of the first byte not decoded (size, or the start
// of a value cut short at the end), or -1 when the sink stopped.
template <typename Sink>
Py_ssize_t DecodeBlocks(const char *data, Py_ssize_t size, Sink &&sink) {
  constexpr size_t kBlock = 1024;
  long block[kBlock];
  Py_ssize_t pos = 0;
  while (pos < size) {
    Py_ssize_t piece = size - pos < kMaxPiece ? size - pos : kMaxPiece;
    char *p = const_cast<char *>(data + pos);
    int left = static_cast<int>(piece);
    size_t n;
    do {
      n = tessera_python::ReadVlongs(&p, &left, block, kBlock);
      if (n > 0 && !sink(block, n)) return -1;
    } while (n == kBlock);
    Py_ssize_t stop = p - data;
    // Cut short at the very end, or (a piece's end inside a value) carried
    // into the next piece from the value's first byte.
    if (left > 0 && pos + piece == size) return stop;
    if (stop == pos) return stop;
    pos = stop;
  }
  return size;
}

void SetTruncated(Py_ssize_t stop, Py_ssize_t size) {
  PyObject *message = PyUnicode_FromFormat(
      "vlong cut short at offset %zd of %zd bytes", stop, size);
  if (message == nullptr) return;
  PyObject *exc = PyObject_CallOneArg(PyExc_ValueError, message);
  Py_DECREF(message);
  if (exc == nullptr) return;
  PyObject *offset = PyLong_FromSsize_t(stop);
  if (offset != nullptr) {
    PyObject_SetAttrString(exc, "offset", offset);
    Py_DECREF(offset);
  }
  PyErr_SetObject(PyExc_ValueError, exc);
  Py_DECREF(exc);
}

// An array('q') of count zeros, filled by the caller through its buffer.
PyObject *NewInt64Array(Py_ssize_t count) {
  PyObject *array_module = PyImport_ImportModule("array");
  if (array_module == nullptr) return nullptr;
  PyObject *one = PyObject_CallMethod(array_module, "array", "s[i]", "q", 0);
  Py_DECREF(array_module);
  if (one == nullptr) return nullptr;
  PyObject *array = PySequence_Repeat(one, count);
  Py_DECREF(one);
  return array;
}

// Appends n values to an array('q') through its frombytes.
bool AppendToArray(PyObject *array, const long *v, size_t n) {
  PyObject *view = PyMemoryView_FromMemory(
      reinterpret_cast<char *>(const_cast<long *>(v)),
      static_cast<Py_ssize_t>(n * sizeof(long)), PyBUF_READ);
  if (view == nullptr) return false;
  PyObject *r = PyObject_CallMethod(array, "frombytes", "O", view);
  Py_DECREF(view);
  Py_XDECREF(r);
  return r != nullptr;
}

// Decodes a bytes-like object in one pass. strict: a value cut short at the
// end raises ValueError (its offset in the message and as the attribute
// `offset`); otherwise it is left, and the offset returned beside the
// values. An array grows by a batch of values at a time, decoded without
// the GIL into a batch that stays in cache, so that the only large memory
// touched is the array's own.
PyObject *Decode(PyObject *data, bool as_array, bool strict) {
  Bytes in;
  if (PyUnicode_Check(data)) {
    PyErr_SetString(PyExc_TypeError,
                    "decode_vlongs() takes a bytes-like object, not 'str'");
    return nullptr;
  }
  if (!in.Get(data)) return nullptr;
  Py_ssize_t stop;
  PyObject *result;
  if (as_array) {
    result = NewInt64Array(0);
    if (result == nullptr) return nullptr;
    constexpr size_t kBatch = 32 * 1024;
    std::unique_ptr<long[]> batch(new (std::nothrow) long[kBatch]);
    if (batch == nullptr) {
      Py_DECREF(result);
      return PyErr_NoMemory();
    }
    size_t used = 0;
    bool release = in.size() >= kReleaseGilBytes;
    PyThreadState *saved = release ? PyEval_SaveThread() : nullptr;
    auto sink = [&](const long *v, size_t n) {
      if (used + n > kBatch) {
        if (saved != nullptr) PyEval_RestoreThread(saved);
        bool ok = AppendToArray(result, batch.get(), used);
        if (saved != nullptr) saved = PyEval_SaveThread();
        if (!ok) return false;
        used = 0;
      }
      std::memcpy(batch.get() + used, v, n * sizeof(long));
      used += n;
      return true;
    };
    stop = DecodeBlocks(in.data(), in.size(), sink);
    if (saved != nullptr) PyEval_RestoreThread(saved);
    if (stop < 0 || (used > 0 && !AppendToArray(result, batch.get(), used))) {
      Py_DECREF(result);
      return nullptr;
    }
  } else {
    // Counted first, so that the list is made at its size and its ints
    // stored in place: a second pass of the decoder costs less than growing
    // the list an int at a time.
    Py_ssize_t count = 0;
    stop = DecodeBlocks(in.data(), in.size(), [&count](const long *, size_t n) {
      count += static_cast<Py_ssize_t>(n);
      return true;
    });
    result = PyList_New(count);
    if (result == nullptr) return nullptr;
    Py_ssize_t i = 0;
    Py_ssize_t done =
        DecodeBlocks(in.data(), stop, [result, &i](const long *v, size_t n) {
          for (size_t j = 0; j < n; ++j, ++i) {
            PyObject *item = PyLong_FromLong(v[j]);
            if (item == nullptr) return false;
            PyList_SET_ITEM(result, i, item);
          }
          return true;
        });
    if (done < 0) {
      Py_DECREF(result);
      return nullptr;
    }
  }
  if (strict && stop != in.size()) {
    Py_DECREF(result);
    SetTruncated(stop, in.size());
    return nullptr;
  }
  if (strict) return result;
  return Py_BuildValue("Nn", result, stop);
}

PyObject *DecodeVlongs(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                       PyObject *kwnames) {
  static const char *const names[] = {"data", "array"};
  PyObject *a[2] = {nullptr, nullptr};
  if (!ParseArgs("decode_vlongs", args, nargs, kwnames, names, 1, 2, a, 1)) {
    return nullptr;
  }
  int as_array = a[1] != nullptr ? PyObject_IsTrue(a[1]) : 0;
  if (as_array < 0) return nullptr;
  return Decode(a[0], as_array != 0, true);
}

PyObject *DecodeVlongsPrefix(PyObject *, PyObject *const *args,
                             Py_ssize_t nargs, PyObject *kwnames) {
  static const char *const names[] = {"data"};
  PyObject *a[1] = {nullptr};
  if (!ParseArgs("_decode_vlongs_prefix", args, nargs, kwnames, names, 1, 1,
                 a)) {
    return nullptr;
  }
  return Decode(a[0], false, false);
}

// ---------------------------------------------------------------------------
// The hashes.

using ByteHash = uint32_t (*)(const void *, size_t, uint32_t);

PyObject *HashBytes(const char *func, ByteHash hash, PyObject *const *args,
                    Py_ssize_t nargs, PyObject *kwnames) {
  static const char *const names[] = {"data", "seed"};
  PyObject *a[2] = {nullptr, nullptr};
  if (!ParseArgs(func, args, nargs, kwnames, names, 1, 2, a)) return nullptr;
  uint32_t seed = 0;
  if (a[1] != nullptr && !ToUint32(a[1], &seed)) return nullptr;
  Bytes key;
  if (!key.Get(a[0])) return nullptr;
  uint32_t h;
  if (key.size() >= kReleaseGilBytes) {
    Py_BEGIN_ALLOW_THREADS;
    h = hash(key.data(), static_cast<size_t>(key.size()), seed);
    Py_END_ALLOW_THREADS;
  } else {
    h = hash(key.data(), static_cast<size_t>(key.size()), seed);
  }
  return PyLong_FromUnsignedLong(h);
}

PyObject *Hashlittle(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                     PyObject *kwnames) {
  return HashBytes("hashlittle", hashlittle, args, nargs, kwnames);
}

PyObject *Hashbig(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                  PyObject *kwnames) {
  return HashBytes("hashbig", hashbig, args, nargs, kwnames);
}

PyObject *Hashlittle2(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames) {
  static const char *const names[] = {"data", "c", "b"};
  PyObject *a[3] = {nullptr, nullptr, nullptr};
  if (!ParseArgs("hashlittle2", args, nargs, kwnames, names, 1, 3, a)) {
    return nullptr;
  }
  uint32_t c = 0, b = 0;
  if (a[1] != nullptr && !ToUint32(a[1], &c)) return nullptr;
  if (a[2] != nullptr && !ToUint32(a[2], &b)) return nullptr;
  Bytes key;
  if (!key.Get(a[0])) return nullptr;
  if (key.size() >= kReleaseGilBytes) {
    Py_BEGIN_ALLOW_THREADS;
    hashlittle2(key.data(), static_cast<size_t>(key.size()), &c, &b);
    Py_END_ALLOW_THREADS;
  } else {
    hashlittle2(key.data(), static_cast<size_t>(key.size()), &c, &b);
  }
  return Py_BuildValue("(kk)", static_cast<unsigned long>(c),
                       static_cast<unsigned long>(b));
}

// The words of hashword and hashword2: a buffer of uint32 ('I'), read in
// place when aligned, or a sequence of ints in 0..2^32-1.
class Words {
 public:
  bool Get(PyObject *obj) {
    if (PyBytes_Check(obj) || PyUnicode_Check(obj) || PyByteArray_Check(obj)) {
      PyErr_Format(PyExc_TypeError,
                   "words must be a sequence of ints or a buffer of uint32 "
                   "(array('I')), not '%.100s'",
                   Py_TYPE(obj)->tp_name);
      return false;
    }
    int got = items_.Get(obj, "IL", "unsigned 32-bit integers (array('I'))");
    if (got < 0) return false;
    if (got == 1) {
      data_ = items_.data();
      count_ = static_cast<size_t>(items_.count());
      return true;
    }
    PyObject *seq = PySequence_Fast(
        obj, "words must be a sequence of ints or a buffer of uint32");
    if (seq == nullptr) return false;
    Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    try {
      copy_.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
      Py_DECREF(seq);
      PyErr_NoMemory();
      return false;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
      if (!ToUint32(PySequence_Fast_GET_ITEM(seq, i),
                    &copy_[static_cast<size_t>(i)])) {
        Py_DECREF(seq);
        return false;
      }
    }
    Py_DECREF(seq);
    data_ = copy_.data();
    count_ = copy_.size();
    return true;
  }

  const uint32_t *data() const { return data_; }
  size_t count() const { return count_; }

 private:
  Items<uint32_t> items_;
  std::vector<uint32_t> copy_;
  const uint32_t *data_ = nullptr;
  size_t count_ = 0;
};

PyObject *Hashword(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                   PyObject *kwnames) {
  static const char *const names[] = {"words", "seed"};
  PyObject *a[2] = {nullptr, nullptr};
  if (!ParseArgs("hashword", args, nargs, kwnames, names, 1, 2, a)) {
    return nullptr;
  }
  uint32_t seed = 0;
  if (a[1] != nullptr && !ToUint32(a[1], &seed)) return nullptr;
  Words words;
  if (!words.Get(a[0])) return nullptr;
  uint32_t h;
  if (words.count() * 4 >= static_cast<size_t>(kReleaseGilBytes)) {
    Py_BEGIN_ALLOW_THREADS;
    h = hashword(words.data(), words.count(), seed);
    Py_END_ALLOW_THREADS;
  } else {
    h = hashword(words.data(), words.count(), seed);
  }
  return PyLong_FromUnsignedLong(h);
}

PyObject *Hashword2(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                    PyObject *kwnames) {
  static const char *const names[] = {"words", "c", "b"};
  PyObject *a[3] = {nullptr, nullptr, nullptr};
  if (!ParseArgs("hashword2", args, nargs, kwnames, names, 1, 3, a)) {
    return nullptr;
  }
  uint32_t c = 0, b = 0;
  if (a[1] != nullptr && !ToUint32(a[1], &c)) return nullptr;
  if (a[2] != nullptr && !ToUint32(a[2], &b)) return nullptr;
  Words words;
  if (!words.Get(a[0])) return nullptr;
  if (words.count() * 4 >= static_cast<size_t>(kReleaseGilBytes)) {
    Py_BEGIN_ALLOW_THREADS;
    hashword2(words.data(), words.count(), &c, &b);
    Py_END_ALLOW_THREADS;
  } else {
    hashword2(words.data(), words.count(), &c, &b);
  }
  return Py_BuildValue("(kk)", static_cast<unsigned long>(c),
                       static_cast<unsigned long>(b));
}

PyObject *HashlittleManyPy(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                           PyObject *kwnames) {
  static const char *const names[] = {"keys", "seed"};
  PyObject *a[2] = {nullptr, nullptr};
  if (!ParseArgs("hashlittle_many", args, nargs, kwnames, names, 1, 2, a)) {
    return nullptr;
  }
  uint32_t seed = 0;
  if (a[1] != nullptr && !ToUint32(a[1], &seed)) return nullptr;
  if (PyBytes_Check(a[0]) || PyUnicode_Check(a[0])) {
    PyErr_SetString(PyExc_TypeError,
                    "hashlittle_many() takes a sequence of keys, not one key");
    return nullptr;
  }
  PyObject *seq = PySequence_Fast(
      a[0], "hashlittle_many() takes a sequence of bytes-like keys");
  if (seq == nullptr) return nullptr;
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
  PyObject *result = nullptr;
  try {
    std::vector<Bytes> keys(static_cast<size_t>(n));
    std::vector<const void *> ptrs(static_cast<size_t>(n));
    std::vector<size_t> lengths(static_cast<size_t>(n));
    std::vector<uint32_t> hashes(static_cast<size_t>(n));
    size_t total = 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
      auto k = static_cast<size_t>(i);
      if (!keys[k].Get(PySequence_Fast_GET_ITEM(seq, i))) {
        Py_DECREF(seq);
        return nullptr;
      }
      ptrs[k] = keys[k].data();
      lengths[k] = static_cast<size_t>(keys[k].size());
      total += lengths[k];
    }
    if (total >= static_cast<size_t>(kReleaseGilBytes)) {
      Py_BEGIN_ALLOW_THREADS;
      tessera_python::HashlittleMany(ptrs.data(), lengths.data(),
                                     lengths.size(), seed, hashes.data());
      Py_END_ALLOW_THREADS;
    } else {
      tessera_python::HashlittleMany(ptrs.data(), lengths.data(),
                                     lengths.size(), seed, hashes.data());
    }
    result = PyList_New(n);
    for (Py_ssize_t i = 0; result != nullptr && i < n; ++i) {
      PyObject *h = PyLong_FromUnsignedLong(hashes[static_cast<size_t>(i)]);
      if (h == nullptr) {
        Py_CLEAR(result);
        break;
      }
      PyList_SET_ITEM(result, i, h);
    }
  } catch (const std::bad_alloc &) {
    Py_DECREF(seq);
    return PyErr_NoMemory();
  }
  Py_DECREF(seq);
  return result;
}

// ---------------------------------------------------------------------------
// The tokenizer.

// A field as the type of the text: bytes, or str from the UTF-8 bytes of a
// str text (always whole characters, since a str's delimiters are ASCII).
PyObject *Field(const std::string &s, bool as_str, bool ascii) {
  auto n = static_cast<Py_ssize_t>(s.size());
  if (!as_str) return PyBytes_FromStringAndSize(s.data(), n);
  if (ascii) {
    PyObject *u = PyUnicode_New(n, 127);
    if (u != nullptr) std::memcpy(PyUnicode_DATA(u), s.data(), s.size());
    return u;
  }
  return PyUnicode_DecodeUTF8(s.data(), n, "strict");
}

PyObject *Tokenize(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                   PyObject *kwnames) {
  static const char *const names[] = {"text", "delims", "trim", "null_subst"};
  PyObject *a[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!ParseArgs("tokenize", args, nargs, kwnames, names, 2, 4, a)) {
    return nullptr;
  }
  bool as_str = PyUnicode_Check(a[0]);
  if (as_str != PyUnicode_Check(a[1]) ||
      (a[3] != nullptr && a[3] != Py_None && as_str != PyUnicode_Check(a[3]))) {
    PyErr_SetString(PyExc_TypeError,
                    "tokenize() takes a str text with str delimiters and "
                    "substitute, or bytes-like ones throughout");
    return nullptr;
  }
  int trim = a[2] != nullptr ? PyObject_IsTrue(a[2]) : 0;
  if (trim < 0) return nullptr;
  bool ascii = false;
  if (as_str) {
    // Each code point of a str's delimiter set would be a delimiter, but the
    // library splits at bytes: a character of two to four UTF-8 bytes would
    // split at each of its bytes, inside other characters. ASCII delimiters
    // never occur inside a multi-byte character, so only they are taken.
    if (!PyUnicode_IS_ASCII(a[1])) {
      PyErr_SetString(PyExc_ValueError,
                      "tokenize() on a str takes ASCII delimiters only; "
                      "split the UTF-8 bytes to use others as byte sets");
      return nullptr;
    }
    ascii = PyUnicode_IS_ASCII(a[0]) &&
            (a[3] == nullptr || a[3] == Py_None || PyUnicode_IS_ASCII(a[3]));
  }
  Bytes text, delims, subst;
  if (!text.Get(a[0]) || !delims.Get(a[1])) return nullptr;
  if (a[3] != nullptr && a[3] != Py_None && !subst.Get(a[3])) return nullptr;
  std::vector<std::string> fields;
  try {
    // The library takes the text as a std::string: a copy per call, into a
    // string of the thread's own that keeps its room from one call to the
    // next, so that a short line costs no allocation of its own. A long
    // text gets a string of its own, which is not kept.
    thread_local std::string short_src;
    std::string long_src;
    std::string &src = text.size() < kReleaseGilBytes ? short_src : long_src;
    src.assign(text.data(), static_cast<size_t>(text.size()));
    std::string tok(delims.data(), static_cast<size_t>(delims.size()));
    std::string null_subst(subst.data() != nullptr ? subst.data() : "",
                           static_cast<size_t>(subst.size()));
    if (text.size() >= kReleaseGilBytes) {
      const char *failure = nullptr;
      bool no_memory = false;
      Py_BEGIN_ALLOW_THREADS;
      try {
        fields = tokenize(src, tok, trim != 0, null_subst);
      } catch (const char *what) {
        failure = what;
      } catch (const std::bad_alloc &) {
        no_memory = true;
      }
      Py_END_ALLOW_THREADS;
      if (failure != nullptr) throw failure;
      if (no_memory) throw std::bad_alloc();
    } else {
      fields = tokenize(src, tok, trim != 0, null_subst);
    }
  } catch (const char *what) {
    PyErr_SetString(PyExc_ValueError, what);
    return nullptr;
  } catch (const std::bad_alloc &) {
    return PyErr_NoMemory();
  }
  auto n = static_cast<Py_ssize_t>(fields.size());
  PyObject *list = PyList_New(n);
  if (list == nullptr) return nullptr;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *f = Field(fields[static_cast<size_t>(i)], as_str, ascii);
    if (f == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, f);
  }
  return list;
}

#define TESSERA_FASTCALL(f) \
  reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(f))

PyMethodDef kMethods[] = {
    {"encode_vlong", TESSERA_FASTCALL(EncodeVlong),
     METH_FASTCALL | METH_KEYWORDS,
     "encode_vlong(v)\n--\n\n"
     "Return the vlong encoding of the int v, 1 to 9 bytes.\n\n"
     "Raises OverflowError when v is outside the signed 64-bit range and\n"
     "TypeError when it is not an int."},
    {"encode_vlongs", TESSERA_FASTCALL(EncodeVlongs),
     METH_FASTCALL | METH_KEYWORDS,
     "encode_vlongs(values)\n--\n\n"
     "Return the vlong encodings of values, one after another, as bytes.\n\n"
     "values is a sequence of ints, or any buffer of signed 64-bit items\n"
     "(array('q'), a NumPy int64 array, a memoryview cast to 'q'), read in\n"
     "place. Raises OverflowError for an int outside the signed 64-bit\n"
     "range, TypeError for an item that is not an int or a buffer of\n"
     "another item type."},
    {"decode_vlongs", TESSERA_FASTCALL(DecodeVlongs),
     METH_FASTCALL | METH_KEYWORDS,
     "decode_vlongs(data, *, array=False)\n--\n\n"
     "Return the values encoded in the bytes-like object data, in order.\n\n"
     "A list of ints, or an array('q') when array is true. A value cut\n"
     "short at the end raises ValueError; the offset of its first byte is\n"
     "in the message and in the exception's attribute offset."},
    {"_decode_vlongs_prefix", TESSERA_FASTCALL(DecodeVlongsPrefix),
     METH_FASTCALL | METH_KEYWORDS,
     "_decode_vlongs_prefix(data)\n--\n\n"
     "Return (values, end): the whole values at the start of data and the\n"
     "offset just past them, where a value cut short at the end begins."},
    {"hashlittle", TESSERA_FASTCALL(Hashlittle), METH_FASTCALL | METH_KEYWORDS,
     "hashlittle(data, seed=0)\n--\n\n"
     "Return the lookup3 hash of data, read as little-endian words.\n\n"
     "data is any bytes-like object, read in place, or a str, hashed as its\n"
     "UTF-8 bytes. seed is an unsigned 32-bit int."},
    {"hashlittle2", TESSERA_FASTCALL(Hashlittle2),
     METH_FASTCALL | METH_KEYWORDS,
     "hashlittle2(data, c=0, b=0)\n--\n\n"
     "Return the pair (c, b) of lookup3 hashes of data, seeded by c and b.\n\n"
     "With b = 0 the first equals hashlittle(data, c)."},
    {"hashbig", TESSERA_FASTCALL(Hashbig), METH_FASTCALL | METH_KEYWORDS,
     "hashbig(data, seed=0)\n--\n\n"
     "Return the lookup3 hash of data, read as big-endian words."},
    {"hashword", TESSERA_FASTCALL(Hashword), METH_FASTCALL | METH_KEYWORDS,
     "hashword(words, seed=0)\n--\n\n"
     "Return the lookup3 hash of an array of 32-bit words.\n\n"
     "words is a sequence of ints in 0..2**32-1 or a buffer of unsigned\n"
     "32-bit items (array('I'), a NumPy uint32 array), read in place."},
    {"hashword2", TESSERA_FASTCALL(Hashword2), METH_FASTCALL | METH_KEYWORDS,
     "hashword2(words, c=0, b=0)\n--\n\n"
     "Return the pair (c, b) of lookup3 hashes of words, seeded by c and b."},
    {"hashlittle_many", TESSERA_FASTCALL(HashlittleManyPy),
     METH_FASTCALL | METH_KEYWORDS,
     "hashlittle_many(keys, seed=0)\n--\n\n"
     "Return [hashlittle(k, seed) for k in keys], in one call.\n\n"
     "keys is a sequence of bytes-like objects or str."},
    {"tokenize", TESSERA_FASTCALL(Tokenize), METH_FASTCALL | METH_KEYWORDS,
     "tokenize(text, delims, trim=False, null_subst=None)\n--\n\n"
     "Split text at every character of delims and return the fields.\n\n"
     "text, delims and null_subst are all str or all bytes-like; the fields\n"
     "are of the text's type (bytes for any bytes-like text). Each character\n"
     "of delims is a delimiter on its own. With trim false every field is\n"
     "returned and an empty one is replaced by null_subst (empty when\n"
     "None); with trim true empty fields are dropped. A str's delimiters\n"
     "must be ASCII (ValueError otherwise). An empty text or delims raises\n"
     "ValueError('tokenize: empty string')."},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

int tessera_python_add_functions(PyObject *module_dict, PyObject *module_name) {
  for (PyMethodDef *def = kMethods; def->ml_name != nullptr; ++def) {
    PyObject *f = PyCFunction_NewEx(def, nullptr, module_name);
    if (f == nullptr) return -1;
    int r = PyDict_SetItemString(module_dict, def->ml_name, f);
    Py_DECREF(f);
    if (r != 0) return -1;
  }
  return 0;
}
