"""Lectaria's voice server: speaks text with the Piper voice package.

Listens on 127.0.0.1 at TTS_PORT and answers
  GET  /health      {"engine": "piper", "status": "ok"}
  GET  /voices      {"voices": [{"id", "name", "description", "language"}, ...]}
  POST /synthesize  {"text": ..., "voice": ...} -> the audio as a WAV file
Voice models ("<id>.onnx" with "<id>.onnx.json") are read from MODEL_DIR and
from the user's own model folder, where missing voices are downloaded to.
Only the Python standard library and the voice package's public interface.
"""

import io
import json
import os
import queue
import re
import socket
import subprocess
import sys
import threading
import time
import wave
from http.server import BaseHTTPRequestHandler, HTTPServer
from pathlib import Path

from piper import PiperVoice

DEFAULT_VOICE = "en_US-lessac-high"
# Matched whole (fullmatch: "$" would let a trailing line break through); never
# a leading "-", so an id is never taken for an option.
VOICE_ID = re.compile(r"[A-Za-z0-9_][A-Za-z0-9_-]{0,63}")
LONGEST_REQUEST = 64 * 1024
# Every read of a connection, and the whole request: a client that stalls, or
# sends a byte now and then, cannot hold a thread for ever.
SOCKET_TIMEOUT_SECONDS = 30
REQUEST_SECONDS = 30
# Connections served at once, each by a thread of a fixed set, and accepted
# ones waiting for a thread; one more is closed at once.
MOST_CONNECTIONS = 8
MOST_WAITING = 32
DOWNLOAD_TIMEOUT_SECONDS = 600
# Voices downloaded at once, whatever ids the requests name.
MOST_DOWNLOADS = 2

MODEL_DIRS = [Path(os.environ.get("MODEL_DIR") or "models")]
USER_MODELS = Path(os.path.expanduser("~")) / ".lectaria" / "piper-models"
if USER_MODELS not in MODEL_DIRS:
    MODEL_DIRS.append(USER_MODELS)

_loaded = {}
_load_lock = threading.Lock()
_downloads = {}
_downloads_lock = threading.Lock()
_download_slots = threading.BoundedSemaphore(MOST_DOWNLOADS)


def is_voice_id(voice_id):
    return isinstance(voice_id, str) and VOICE_ID.fullmatch(voice_id) is not None


def model_path(voice_id):
    for folder in MODEL_DIRS:
        candidate = folder / f"{voice_id}.onnx"
        if candidate.is_file() and Path(f"{candidate}.json").is_file():
            return candidate
    return None


def download(voice_id):
    """Fetches a missing voice with the voice package's own download command:
    isolated (-I: no working folder, user site or PYTHON* variables on its
    path), run in the download folder, the id after "--"."""
    USER_MODELS.mkdir(parents=True, exist_ok=True)
    try:
        subprocess.run(
            [sys.executable, "-I", "-m", "piper.download_voices", "--download-dir", str(USER_MODELS), "--", voice_id],
            cwd=str(USER_MODELS),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
            timeout=DOWNLOAD_TIMEOUT_SECONDS,
        )
    except (OSError, subprocess.SubprocessError):
        pass


def download_lock(voice_id):
    with _downloads_lock:
        return _downloads.setdefault(voice_id, threading.Lock())


def fetch(voice_id):
    """Downloads the voice unless another request already does or all download
    slots are taken (a later request asks again); never under the lock that
    loading takes, so synthesis with other voices goes on."""
    if not _download_slots.acquire(blocking=False):
        return
    try:
        lock = download_lock(voice_id)
        if lock.acquire(blocking=False):
            try:
                if model_path(voice_id) is None:
                    download(voice_id)
            finally:
                lock.release()
    finally:
        _download_slots.release()


def fetch_in_background(voice_id):
    threading.Thread(target=fetch, args=(voice_id,), name="voice-download", daemon=True).start()


def loaded(voice_id):
    path = model_path(voice_id)
    if path is None:
        return None
    with _load_lock:
        if voice_id not in _loaded:
            _loaded[voice_id] = PiperVoice.load(str(path))
        return _loaded[voice_id]


def load(voice_id):
    """The voice, or the default voice while it is missing (fetched meanwhile):
    a reading is never silent because of a voice name."""
    voice = loaded(voice_id)
    if voice is not None:
        return voice
    if voice_id != DEFAULT_VOICE:
        fetch_in_background(voice_id)
        voice = loaded(DEFAULT_VOICE)
        if voice is not None:
            return voice
    fetch(DEFAULT_VOICE)
    return loaded(DEFAULT_VOICE)


def describe(path):
    voice_id = path.name[: -len(".onnx")]
    language = "en"
    try:
        with open(f"{path}.json", encoding="utf-8") as config_file:
            config = json.load(config_file)
        code = config.get("language", {}).get("code")
        if isinstance(code, str) and code:
            language = code.split("_")[0]
    except (OSError, ValueError, AttributeError):
        pass
    parts = voice_id.split("-")
    name = parts[1].capitalize() if len(parts) > 2 else voice_id
    quality = parts[-1] if len(parts) > 2 else ""
    locale = parts[0].replace("_", "-")
    description = f"{locale}, {quality} quality" if quality else locale
    return {"id": voice_id, "name": name, "description": description, "language": language}


def voices():
    found = {}
    for folder in MODEL_DIRS:
        for path in sorted(folder.glob("*.onnx")) if folder.is_dir() else []:
            voice_id = path.name[: -len(".onnx")]
            if voice_id not in found and is_voice_id(voice_id) and Path(f"{path}.json").is_file():
                found[voice_id] = describe(path)
    return list(found.values())


def synthesize(voice, text):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as wav_file:
        if hasattr(voice, "synthesize_wav"):
            voice.synthesize_wav(text, wav_file)
        else:
            voice.synthesize(text, wav_file)
    return buffer.getvalue()


class Handler(BaseHTTPRequestHandler):
    timeout = SOCKET_TIMEOUT_SECONDS
    request_seconds = REQUEST_SECONDS

    def setup(self):
        super().setup()
        # Past the request's time the connection is shut: a read waiting on it ends.
        self.server.watch(self.connection, time.monotonic() + self.request_seconds)

    def finish(self):
        self.server.unwatch(self.connection)
        super().finish()

    def log_message(self, *_):
        pass

    def answer(self, status, body, content_type="application/json"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/health":
            self.answer(200, {"engine": "piper", "status": "ok"})
        elif self.path == "/voices":
            self.answer(200, {"voices": voices()})
        else:
            self.answer(404, {"error": "not found"})

    def do_POST(self):
        if self.path != "/synthesize":
            self.answer(404, {"error": "not found"})
            return
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > LONGEST_REQUEST:
            self.answer(413, {"error": "request too large"})
            return
        body = self.rfile.read(length)
        if len(body) < length:
            return
        try:
            request = json.loads(body or b"{}")
        except (ValueError, RecursionError):
            # Not JSON, or nested deeper than the reader goes.
            request = None
        if not isinstance(request, dict) or not isinstance(request.get("text"), str):
            self.answer(400, {"error": "expected {\"text\": ..., \"voice\": ...}"})
            return
        voice_id = request.get("voice")
        if not is_voice_id(voice_id):
            voice_id = DEFAULT_VOICE
        voice = load(voice_id)
        if voice is None:
            self.answer(404, {"error": f"voice {voice_id} is not available"})
            return
        self.answer(200, synthesize(voice, request["text"]), "audio/wav")


class Server(HTTPServer):
    """Serves each connection on one of MOST_CONNECTIONS threads; one more
    thread shuts the connections whose time has passed."""

    request_queue_size = MOST_WAITING

    def __init__(self, address, handler):
        super().__init__(address, handler)
        self._waiting = queue.Queue(MOST_WAITING)
        self._deadlines = {}
        self._deadlines_lock = threading.Lock()
        self._closed = threading.Event()
        threads = [threading.Thread(target=self._serve_waiting, name="voice-connection", daemon=True)
                   for _ in range(MOST_CONNECTIONS)]
        threads.append(threading.Thread(target=self._shut_late, name="voice-deadline", daemon=True))
        for thread in threads:
            thread.start()

    def process_request(self, request, client_address):
        try:
            self._waiting.put_nowait((request, client_address))
        except queue.Full:
            self.shutdown_request(request)

    def _serve_waiting(self):
        while not self._closed.is_set():
            try:
                request, client_address = self._waiting.get(timeout=0.5)
            except queue.Empty:
                continue
            try:
                self.finish_request(request, client_address)
            except Exception:
                self.handle_error(request, client_address)
            finally:
                self.shutdown_request(request)

    def watch(self, connection, deadline):
        with self._deadlines_lock:
            self._deadlines[connection] = deadline

    def unwatch(self, connection):
        with self._deadlines_lock:
            self._deadlines.pop(connection, None)

    def _shut_late(self):
        while not self._closed.wait(0.1):
            now = time.monotonic()
            with self._deadlines_lock:
                late = [connection for connection, deadline in self._deadlines.items() if deadline <= now]
                for connection in late:
                    del self._deadlines[connection]
            for connection in late:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def server_close(self):
        super().server_close()
        self._closed.set()
        while True:
            try:
                request, _ = self._waiting.get_nowait()
            except queue.Empty:
                break
            self.shutdown_request(request)

    def handle_error(self, request, client_address):
        # A connection shut at its time limit, or dropped by the client, is no fault of ours.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


def make_server(port):
    return Server(("127.0.0.1", port), Handler)


def main():
    server = make_server(int(os.environ.get("TTS_PORT", "8095")))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
