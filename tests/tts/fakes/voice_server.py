#!/usr/bin/env python3
# Fake voice server on 127.0.0.1:TTS_PORT (0: any free port, printed as
# "port N"). Answers follow the environment: FAKE_HEALTH_BODY, FAKE_VOICES_BODY,
# FAKE_VOICES_STATUS, FAKE_AUDIO_BYTES; FAKE_SERVER_LOG records each request.
# FAKE_HEALTH_PARTS and FAKE_VOICES_PARTS, JSON lists of [text, count] pairs,
# make a body of each text repeated count times (deep nesting, a huge body);
# FAKE_NO_LENGTH leaves the Content-Length out.
# The audio is a WAV file of silence (players can play it); a text holding
# "SLOW" takes 1.5 s and leaves FAKE_SLOW_DONE behind when that is set. Audio
# of more than a MiB is streamed: a RIFF header and zeros.
import json, os, sys, time, wave, io
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

env = os.environ.get
BLOCK = 1 << 20


def body(name, default):
    if env(name + "_PARTS"):
        return "".join(text * count for text, count in json.loads(env(name + "_PARTS"))).encode()
    return env(name + "_BODY", default).encode()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *_):
        pass

    def reply(self, status, body):
        self.send_response(status)
        if not env("FAKE_NO_LENGTH"):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body=None):
        if env("FAKE_SERVER_LOG"):
            with open(env("FAKE_SERVER_LOG"), "a") as log:
                log.write(json.dumps({"method": self.command, "path": self.path,
                                      "content_type": self.headers.get("Content-Type"), "body": body}) + "\n")

    def do_GET(self):
        self.record()
        if self.path == "/health":
            self.reply(200, body("FAKE_HEALTH", '{"engine": "piper", "status": "ok"}'))
        elif self.path == "/voices":
            self.reply(int(env("FAKE_VOICES_STATUS", "200")), body("FAKE_VOICES", '{"voices": []}'))
        else:
            self.reply(404, b"")

    def stream_audio(self, size):
        # Far more audio than a piece has, sent block by block; the client may hang up.
        self.send_response(200)
        if not env("FAKE_NO_LENGTH"):
            self.send_header("Content-Length", str(size))
        self.end_headers()
        header = b"RIFF" + (size - 8).to_bytes(4, "little") + b"WAVE"
        block = b"\0" * BLOCK
        try:
            self.wfile.write(header)
            for sent in range(len(header), size, BLOCK):
                self.wfile.write(block[:min(BLOCK, size - sent)])
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        self.record(body)
        if "SLOW" in body:
            time.sleep(1.5)
            if env("FAKE_SLOW_DONE"):
                open(env("FAKE_SLOW_DONE"), "w").close()
        size = int(env("FAKE_AUDIO_BYTES", "4000"))
        if size > BLOCK:
            return self.stream_audio(size)
        audio = io.BytesIO()
        with wave.open(audio, "wb") as wav:
            wav.setnchannels(1)
            wav.setsampwidth(2)
            wav.setframerate(22050)
            wav.writeframes(b"\0" * max(size - 44, 0))
        self.reply(200, audio.getvalue()[:size] if size < 44 else audio.getvalue())


server = ThreadingHTTPServer(("127.0.0.1", int(env("TTS_PORT", "0"))), Handler)
print("port", server.server_address[1], flush=True)
server.serve_forever()
