"""A stand-in for the voice package's public interface, used by tests of the
voice server script: loading a model and writing a WAV file of a tone whose
length grows with the text."""

import math
import struct


class PiperVoice:
    def __init__(self, model_path):
        self.model_path = model_path

    @classmethod
    def load(cls, model_path, config_path=None, use_cuda=False):
        with open(model_path, "rb"):
            pass
        return cls(model_path)

    def synthesize_wav(self, text, wav_file, syn_config=None):
        wav_file.setnchannels(1)
        wav_file.setsampwidth(2)
        wav_file.setframerate(22050)
        samples = 220 * max(len(text), 1)
        wav_file.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 8))) for i in range(samples)))
