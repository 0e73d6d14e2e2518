#!/usr/bin/python3
"""The peer's figure for bench/link_bench: the same command exchange, written plainly with
pyserial on the same pseudo-terminal, with the same pauses after each piece of the frame.

  pyserial_exchange.py DEVICE FRAME_HEX answered COUNT   median ms of COUNT answered exchanges
  pyserial_exchange.py DEVICE FRAME_HEX silent COUNT     CPU % of one core over COUNT silent ones

FRAME_HEX is the command frame: lead byte, command text, two check characters, CR. A DEVICE
of the form rfc2217://HOST:PORT is opened with pyserial's own RFC 2217 client at 19200,n,8,1.
"""
import statistics
import sys
import termios
import time

import serial

REPLY_WINDOW_S = 0.250
BYTE_PAUSE_S = 0.001
BLOCK_PAUSE_S = 0.005
CR = b"\r"


def exchange(port, frame):
    """Sends the frame as the tool does and reads one reply up to its CR; True if one came."""
    port.reset_input_buffer()
    port.write(frame[:1])
    time.sleep(BYTE_PAUSE_S)
    port.write(frame[1:-3])
    time.sleep(BLOCK_PAUSE_S)
    for piece in (frame[-3:-2], frame[-2:-1], frame[-1:]):
        port.write(piece)
        time.sleep(BYTE_PAUSE_S)
    return port.read_until(CR).endswith(CR)


def set_even_parity(port):
    """19200,e,8,1 as the tool sets it: pyserial's own PARITY_EVEN also asks for flags a
    pseudo-terminal may refuse (EINVAL), so the parity flags are set here, with pyserial's read
    time-outs kept. A pty keeps INPCK though it drops PARENB, and the simulator reads it."""
    line = termios.tcgetattr(port.fd)
    line[0] |= termios.INPCK
    line[2] &= ~(termios.PARODD | termios.CSTOPB | getattr(termios, "CMSPAR", 0))
    line[2] |= termios.PARENB
    termios.tcsetattr(port.fd, termios.TCSANOW, line)


def open_port(device):
    """The pty at 19200,e,8,1, or a device server's port through pyserial's RFC 2217 client."""
    if device.startswith("rfc2217://"):
        # A pty has no modem lines: ser2net never acknowledges DTR and RTS there.
        return serial.serial_for_url(device + "?ign_set_control", 19200,
                                     timeout=REPLY_WINDOW_S)
    port = serial.Serial(device, 19200, timeout=REPLY_WINDOW_S, exclusive=True)
    set_even_parity(port)
    return port


def main():
    device, frame_hex, mode, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    frame = bytes.fromhex(frame_hex)
    with open_port(device) as port:
        if mode == "answered":
            for _ in range(5):  # warm-up, as the tool's own run has
                exchange(port, frame)
            times = []
            for _ in range(count):
                start = time.perf_counter()
                if exchange(port, frame):
                    times.append((time.perf_counter() - start) * 1e3)
            print(f"{statistics.median(times):.3f}" if times else "nan")
        else:
            cpu, wall = time.process_time(), time.perf_counter()
            for _ in range(count):
                exchange(port, frame)
            share = (time.process_time() - cpu) / (time.perf_counter() - wall)
            print(f"{share * 100:.3f}")


if __name__ == "__main__":
    main()
