#!/usr/bin/python3
"""The demo: a private Dovecot POP3 server and a private aiosmtpd SMTP server on
free loopback ports, run as the user who runs this, around one program.

    demo_servers.py run DEMO_FOLDER [--reset] -- PROGRAM [ARGUMENTS...]

DEMO_FOLDER/data is the programs' data folder (OMBRIX_HOME): POP3.Ini and
SMTP.Ini pointing at the two servers, Sig.Txt and an address list in SMTP.Ini.
DEMO_FOLDER/mail/Maildir is the demo mailbox; the SMTP server delivers every
mail it accepts into it, so a sent reply can be fetched again. The mailbox is
kept from run to run; --reset writes it (and the data folder) anew.

The two servers' process ids are in DEMO_FOLDER/servers.pid while they run.
When PROGRAM ends (or this script is interrupted), both servers are stopped by
those ids and the script exits with PROGRAM's exit code.

Dovecot does not serve mail to root: run by root, the mailbox belongs to the
unprivileged "nobody", and when nobody cannot reach DEMO_FOLDER (a home folder
closed to others) the server's files move to a folder of their own under
/var/tmp.
"""
import ctypes
import grp
import hashlib
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_mails  # noqa: E402

USER = "taro"
PASSWORD = "ombrix"
NOBODY = 65534


def say(text):
    print("demo: " + text, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def reachable_by_nobody(path):
    """Whether "nobody" can walk down to path (every folder on the way searchable)."""
    child = os.fork()
    if child == 0:
        try:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
            os._exit(0 if os.access(path, os.X_OK) else 1)
        except BaseException:
            os._exit(1)
    return os.waitpid(child, 0)[1] == 0


def server_folder(demo):
    """Where Dovecot's files and the mailbox live."""
    inside = os.path.join(demo, "server")
    if os.geteuid() != 0 or reachable_by_nobody(demo):
        return inside
    outside = "/var/tmp/ombrix-demo-" + hashlib.sha256(demo.encode()).hexdigest()[:12]
    if os.path.islink(outside):
        raise SystemExit("demo: %s is a symbolic link; remove it" % outside)
    os.makedirs(outside, mode=0o755, exist_ok=True)
    os.chmod(outside, 0o755)
    return outside


def mail_owner():
    return (NOBODY, NOBODY) if os.geteuid() == 0 else (os.geteuid(), os.getegid())


def chown_tree(path, uid, gid):
    for root, dirs, files in os.walk(path):
        os.chown(root, uid, gid)
        for name in files:
            os.chown(os.path.join(root, name), uid, gid)


def write_mailbox(home):
    """The demo mailbox in its first state."""
    maildir = os.path.join(home, "Maildir")
    shutil.rmtree(home, ignore_errors=True)
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    for name, data in demo_mails.demo_mails():
        write(os.path.join(maildir, "new", name), data)
    uid, gid = mail_owner()
    chown_tree(home, uid, gid)


def sjis_ini(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def write_data_folder(data, pop3, smtp, reset):
    os.makedirs(data, exist_ok=True)
    # The settings point at this run's ports, so they are written every time.
    write(os.path.join(data, "POP3.Ini"), sjis_ini([
        "[POP3]", "POP3Server01=" + pop3, "User01=" + USER,
        "FromAddress=" + demo_mails.ME, "FromName=山田 太郎", "MyDeCode=0", "Timeout=20"]))
    write(os.path.join(data, "SMTP.Ini"), sjis_ini([
        "[SMTP]", "Server=" + smtp, "Hello=ombrix-demo", "Bcc=", "MessageID=@demo.example.jp", "Timeout=20",
        "Address01=hanako@example.jp", "Address02=ichiro@example.jp", "Address03=jiro@example.jp",
        "Address04=" + demo_mails.ME]))
    sig = os.path.join(data, "Sig.Txt")
    if reset or not os.path.exists(sig):
        write(sig, sjis_ini(["--", "山田 太郎 <%s>" % demo_mails.ME]))


def dovecot_config(folder, port):
    home = os.path.join(folder, "home")
    uid, gid = mail_owner()
    write(os.path.join(folder, "passwd"),
          ("%s:{PLAIN}%s:%d:%d::%s::\n" % (USER, PASSWORD, uid, gid, home)).encode())
    users = ""
    if os.geteuid() != 0:
        me = pwd.getpwuid(os.geteuid()).pw_name
        group = grp.getgrgid(os.getegid()).gr_name
        # Everything runs as this user: no chroot, no users or groups of the system's Dovecot.
        users = ("default_internal_user = %s\ndefault_login_user = %s\ndefault_internal_group = %s\n"
                 "service pop3-login {\n  chroot =\n}\nservice anvil {\n  chroot =\n}\n") % (me, me, group)
    conf = """protocols = pop3
listen = 127.0.0.1
base_dir = {f}/run
state_dir = {f}/state
log_path = {f}/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
login_trusted_networks = 127.0.0.0/8
first_valid_uid = 1
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {f}/passwd
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {f}/passwd
}}
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
service pop3-login {{
  inet_listener pop3 {{
    address = 127.0.0.1
    port = {port}
  }}
}}
{users}""".format(f=folder, port=port, users=users)
    path = os.path.join(folder, "dovecot.conf")
    write(path, conf.encode())
    return path


def die_with_parent():
    """Run in each server before exec: it ends when this script dies, even by SIGKILL."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    os.setpgid(0, 0)  # a Ctrl+C in the terminal reaches the program, the servers are stopped in order


def greets(port, prefix, process):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
                if s.recv(512).startswith(prefix):
                    return True
        except OSError:
            time.sleep(0.1)
    return False


def dovecot_binary():
    found = shutil.which("dovecot") or shutil.which("dovecot", path="/usr/sbin")
    if not found:
        raise SystemExit("demo: dovecot is missing (scripts/install-deps.sh installs dovecot-pop3d)")
    return found


def start_servers(demo, reset):
    folder = server_folder(demo)
    home = os.path.join(folder, "home")
    for sub in ("run", "state"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    if reset or not os.path.isdir(os.path.join(home, "Maildir", "new")):
        write_mailbox(home)
    log = open(os.path.join(folder, "servers.log"), "ab")
    servers = []
    try:
        for _ in range(3):  # a free port may be taken before the server binds it
            port = free_port()
            dovecot = subprocess.Popen([dovecot_binary(), "-F", "-c", dovecot_config(folder, port)],
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=die_with_parent)
            if greets(port, b"+OK", dovecot):
                servers.append(dovecot)
                break
            stop([dovecot])
        else:
            raise SystemExit("demo: Dovecot did not start; see %s/dovecot.log and servers.log" % folder)
        for _ in range(3):
            smtp_port = free_port()
            smtp = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), "smtp", str(smtp_port),
                                     os.path.join(home, "Maildir")],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=die_with_parent)
            if greets(smtp_port, b"220", smtp):
                servers.append(smtp)
                break
            stop([smtp])
        else:
            raise SystemExit("demo: the SMTP server did not start (python3-aiosmtpd); see %s/servers.log" % folder)
    except BaseException:
        stop(servers)
        raise
    write(os.path.join(demo, "servers.pid"), ("%d %d\n" % (servers[0].pid, servers[1].pid)).encode())
    return servers, "127.0.0.1:%d" % port, "127.0.0.1:%d" % smtp_port


def stop(servers):
    for p in servers:
        if p.poll() is None:
            p.terminate()
    for p in servers:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def interrupted(signum, frame):
    raise KeyboardInterrupt()


def run(argv):
    if "--" not in argv or argv.index("--") < 1:
        raise SystemExit(__doc__)
    split = argv.index("--")
    options, program = argv[:split], argv[split + 1:]
    demo = os.path.abspath(options[0])
    reset = "--reset" in options[1:]
    if not program:
        raise SystemExit(__doc__)
    os.makedirs(demo, exist_ok=True)
    data = os.path.join(demo, "data")
    if reset:
        shutil.rmtree(data, ignore_errors=True)
    # A termination is handled like Ctrl+C: the program ends first, then the servers.
    signal.signal(signal.SIGTERM, interrupted)
    servers, pop3, smtp = start_servers(demo, reset)
    try:
        write_data_folder(data, pop3, smtp, reset)
        say("POP3 server %s, SMTP server %s (mail sent there comes back to this mailbox)" % (pop3, smtp))
        say("log in as user %s with the password %s; data folder %s" % (USER, PASSWORD, data))
        child = subprocess.Popen(program, env=dict(os.environ, OMBRIX_HOME=data))
        try:
            code = child.wait()
        except KeyboardInterrupt:
            child.terminate()
            code = child.wait()
    finally:
        stop(servers)
        os.remove(os.path.join(demo, "servers.pid"))
        say("servers stopped")
    return code if code >= 0 else 128 - code  # a program ended by a signal, as a shell reports it


class MaildirDelivery:
    """Every accepted mail goes into the demo mailbox, whoever it is for."""

    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0
        st = os.stat(maildir)
        self.owner = (st.st_uid, st.st_gid)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = "%d.M%dP%dQ%d.ombrix-demo" % (time.time(), time.time_ns() % 1000000, os.getpid(), self.count)
        tmp = os.path.join(self.maildir, "tmp", name)
        with open(tmp, "wb") as f:
            # A Maildir keeps LF line ends; Dovecot sends CR LF again.
            f.write(envelope.original_content.replace(b"\r\n", b"\n"))
        if os.geteuid() == 0:
            os.chown(tmp, *self.owner)
        os.rename(tmp, os.path.join(self.maildir, "new", name))
        return "250 Message accepted for delivery"


def smtp(port, maildir):
    from aiosmtpd.controller import Controller
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    controller = Controller(MaildirDelivery(maildir), hostname="127.0.0.1", port=int(port))
    controller.start()
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "run":
        sys.exit(run(sys.argv[2:]))
    if len(sys.argv) == 4 and sys.argv[1] == "smtp":
        smtp(sys.argv[2], sys.argv[3])
        sys.exit(0)
    raise SystemExit(__doc__)
