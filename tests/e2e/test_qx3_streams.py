"""qx3's files as a shell hands them over: "-" and real pipes for stdin and
stdout, a link to /proc/self/fd/1 that the test makes itself, named pipes,
a terminal, and a standard output that takes nothing."""

import os
import select
import stat
import subprocess
import time
import tty
import unittest

from session import BUILD, OPERATION_DEADLINE, program, scratch_folder


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Streams(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_folder(self, "qx3-streams-")
        self.dest = os.path.join(self.dir, "dest.bin")
        self.port = f"sim:type=2764,pace=fast,dest={self.dest}"
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}

    def qx3(self, *args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE):
        return subprocess.run([program("qx3"), "--port", self.port, *args], stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, env=self.env, timeout=OPERATION_DEADLINE)

    def programmed(self):
        """The chip programmed from a HEX file that comes down a pipe."""
        image = bytes((i * 5 + 1) & 0xFF for i in range(8192))
        source = os.path.join(self.dir, "image.bin")
        with open(source, "wb") as f:
            f.write(image)
        hex_file = os.path.join(self.dir, "image.hex")
        subprocess.run(["objcopy", "-I", "binary", "-O", "ihex", source, hex_file], check=True)
        cat = subprocess.Popen(["cat", hex_file], stdout=subprocess.PIPE)
        done = self.qx3("--format", "hex", "program", "-", stdin=cat.stdout)
        cat.stdout.close()
        cat.wait()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(self.dest), image)
        return image

    def test_stdin_and_stdout_through_pipes(self):
        image = self.programmed()
        done = self.qx3("read", "dest", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, image)
        self.assertTrue(done.stderr.startswith(b"read the destination EPROM (2764, 8192 bytes"), done.stderr)

    def test_an_empty_pipe_holds_no_data_bytes_in_any_format(self):
        for given in ("hex", "srec", "bin"):
            with self.subTest(format=given):
                reading, writing = os.pipe()
                os.close(writing)
                done = self.qx3("--format", given, "program", "-", stdin=reading)
                os.close(reading)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, b"qx3: standard input: no data bytes\n")
                # Refused before the module was looked for: no chip file made.
                self.assertFalse(os.path.exists(self.dest))

    def test_a_link_to_the_process_stdout_is_written_through(self):
        image = self.programmed()
        link = os.path.join(self.dir, "out.bin")
        os.symlink("/proc/self/fd/1", link)
        done = self.qx3("read", "dest", link)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, image)
        self.assertTrue(stat.S_ISLNK(os.lstat(link).st_mode))

    def test_a_named_pipe_is_written_and_kept(self):
        image = self.programmed()
        fifo = os.path.join(self.dir, "chip.fifo")
        os.mkfifo(fifo)
        # The reader is there before qx3 opens the pipe; the image fits in
        # the pipe's buffer, so it is read once qx3 has ended.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            done = self.qx3("read", "dest", fifo)
            got = b""
            while chunk := os.read(reader, 65536):
                got += chunk
        finally:
            os.close(reader)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(got, image)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    def test_a_terminal_named_as_output_is_written_through(self):
        image = self.programmed()
        master, slave = os.openpty()
        try:
            # Raw, so that the line discipline passes every byte unchanged.
            tty.setraw(slave)
            name = os.ttyname(slave)
            qx3 = subprocess.Popen([program("qx3"), "--port", self.port, "read", "dest", name],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.env)
            # The terminal holds a few KiB: it is read while qx3 writes.
            got = b""
            deadline = time.monotonic() + OPERATION_DEADLINE
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.1)
                if ready:
                    got += os.read(master, 65536)
                elif qx3.poll() is not None:
                    break
            out, err = qx3.communicate(timeout=OPERATION_DEADLINE)
            # Still the terminal: nothing took its name's place.
            self.assertTrue(stat.S_ISCHR(os.stat(name).st_mode))
        finally:
            os.close(master)
            os.close(slave)
        self.assertEqual(qx3.returncode, 0, err)
        self.assertEqual(got, image)

    def test_a_named_pipe_as_input_is_waited_for(self):
        image = bytes((i * 7 + 3) & 0xFF for i in range(8192))
        fifo = os.path.join(self.dir, "image.fifo")
        os.mkfifo(fifo)
        qx3 = subprocess.Popen([program("qx3"), "--port", self.port, "--format", "bin", "program", fifo],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        try:
            # qx3 waits in the open for a writer, as cat does; one that took
            # the pipe's emptiness for the end would have ended by then.
            deadline = time.monotonic() + OPERATION_DEADLINE
            while qx3.poll() is None and time.monotonic() < deadline:
                with open(f"/proc/{qx3.pid}/wchan") as f:
                    if f.read() == "wait_for_partner":
                        break
                time.sleep(0.01)
            if qx3.poll() is not None:
                self.fail(f"qx3 ended before the pipe had a writer: {qx3.communicate()[1]!r}")
            with open(fifo, "wb") as writer:
                writer.write(image)
            out, err = qx3.communicate(timeout=OPERATION_DEADLINE)
        finally:
            if qx3.poll() is None:
                qx3.kill()
                qx3.communicate()
        self.assertEqual(qx3.returncode, 0, err)
        self.assertEqual(read(self.dest), image)

    def test_the_mach_commands_take_a_jedec_file_through_pipes(self):
        port = self.port + ",mach=" + os.path.join(self.dir, "mach.fus")

        def qx3(*args, **given):
            given.setdefault("stdin", None if "input" in given else subprocess.DEVNULL)
            return subprocess.run([program("qx3"), "--port", port, *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=self.env, timeout=OPERATION_DEADLINE, **given)

        demo = os.path.join(BUILD, "DEMO.JED")
        with open(demo, "rb") as f:
            refused = qx3("mach", "program", "-", stdin=f)
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(refused.stderr, b"qx3: standard input: its format is not known; give --format jedec\n")
        cat = subprocess.Popen(["cat", demo], stdout=subprocess.PIPE)
        done = qx3("--format", "jedec", "mach", "program", "-", stdin=cat.stdout)
        cat.stdout.close()
        cat.wait()
        self.assertEqual(done.returncode, 0, done.stderr)
        read_back = qx3("mach", "read", "-")
        self.assertEqual(read_back.returncode, 0, read_back.stderr)
        self.assertIn(b"\nL00000 ", read_back.stdout)
        # The map read back comes down a pipe to be compared with the MACH.
        verified = qx3("--format", "jedec", "mach", "verify", "-", input=read_back.stdout)
        self.assertEqual(verified.returncode, 0, verified.stderr)

    def test_a_failed_write_to_stdout_is_exit_2(self):
        self.programmed()
        full_disk = b"qx3: standard output: cannot be written (No space left on device)\n"
        # The image, and the lines of commands that print only on stdout.
        for args in [("read", "dest", "-"), ("info",), ("list",), ("--version",), ("--json", "info")]:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                done = self.qx3(*args, stdout=full)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(full_disk, done.stderr)
        reading, writing = os.pipe()
        os.close(reading)
        done = self.qx3("read", "dest", "-", stdout=writing)
        os.close(writing)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"qx3: standard output: cannot be written (Broken pipe)\n", done.stderr)

if __name__ == "__main__":
    unittest.main()
