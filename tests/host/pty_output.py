"""What a program on a pseudo-terminal has written, read as the tests go."""

import os
import select
import time


class PtyOutput:
    def __init__(self, fd):
        self.fd = fd
        self.bytes = b""

    def read_for(self, seconds, until=None):
        """Reads for up to `seconds`. With `until`, stops as soon as those bytes
        have appeared and tells whether they did; without, reads the whole
        time and answers True. False when the terminal closed."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.bytes += os.read(self.fd, 65536)
                except OSError:
                    return False
            if until is not None and until in self.bytes:
                return True
        return until is None
