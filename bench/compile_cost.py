#!/usr/bin/python3
# The processor time (user + system, so less sensitive to a shared machine's load than the
# wall clock) of compiling some of a build's files with its own flags and without -g, as the
# ci preset does, in turns, without ccache:
#   bench/compile_cost.py build/dev backoffice/http/http_front.cpp src/app/pos_home_state.cpp ...
import json, os, resource, shlex, subprocess, sys

build = sys.argv[1]
wanted = sys.argv[2:]
commands = json.load(open(os.path.join(build, 'compile_commands.json')))


def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


totals = {'build': 0.0, 'no -g': 0.0}
for entry in commands:
    if not any(entry['file'].endswith(name) for name in wanted):
        continue
    args = shlex.split(entry['command'])
    if args[0].endswith('ccache'):
        args = args[1:]
    args[args.index('-o') + 1] = '/tmp/compile_cost.o'
    spent = {}
    for name, command in (('build', args), ('no -g', [a for a in args if a != '-g'])):
        before = cpu()
        subprocess.run(command, cwd=entry['directory'], check=True)
        spent[name] = cpu() - before
        totals[name] += spent[name]
    print(f"{entry['file']:70s} {spent['build']:6.2f} s  {spent['no -g']:6.2f} s", flush=True)
os.remove('/tmp/compile_cost.o')
print(f"{'total':70s} {totals['build']:6.2f} s  {totals['no -g']:6.2f} s"
      f"  ({totals['no -g'] / totals['build']:.2f}x)")
