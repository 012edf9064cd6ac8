#!/usr/bin/python3
# The processor time of linking one executable of a Ninja build with the default linker
# (GNU ld) and with lld, in turns, three rounds (the output goes to /tmp):
#   bench/link_cost.py build/dev bin/kavenori-backoffice
import resource, subprocess, sys

build, target = sys.argv[1], sys.argv[2]
command = subprocess.run(['ninja', '-C', build, '-t', 'commands', target], check=True,
                         capture_output=True, text=True).stdout.splitlines()[-1]
command = command.replace(' -o ' + target, ' -o /tmp/link_cost.out', 1)


def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


for round in range(3):
    for name, extra in (('ld', ''), ('lld', ' -fuse-ld=lld')):
        before = cpu()
        subprocess.run(command.replace(' -o ', extra + ' -o ', 1), shell=True, check=True,
                       cwd=build)
        print(f"round {round}  {name:4s} {cpu() - before:5.2f} s", flush=True)
subprocess.run(['rm', '-f', '/tmp/link_cost.out'])
