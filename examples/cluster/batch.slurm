#!/bin/bash
# A batch of models over several nodes of a Slurm cluster: one MPI process per core, the
# tasks (one period of one model each) handed out to whichever process is free.
#
#   sbatch examples/cluster/batch.slurm LIST OUTDIR
#
# LIST is a text file of mesh files (or a folder of *.msh), OUTDIR the folder for the result
# files and batch.csv. OUTDIR must be on a file system the first process can write; the mesh
# files are read by the first process only. A job stopped by its time limit or a node failure
# loses only the models in flight: submit the same command again (or let --requeue do it) and
# it computes only the models whose result file is missing or incomplete.
#
#SBATCH --job-name=quarvel-batch
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=32
#SBATCH --cpus-per-task=1
#SBATCH --time=04:00:00
#SBATCH --requeue
#SBATCH --output=quarvel-batch-%j.log

set -euo pipefail
list=${1:?usage: sbatch batch.slurm LIST OUTDIR}
out=${2:?usage: sbatch batch.slurm LIST OUTDIR}

# Where quarvel-calc-mpi is installed; on a cluster with environment modules, load the same
# MPI it was built with first (e.g. "module load openmpi").
calc=${QUARVEL_CALC_MPI:-quarvel-calc-mpi}

# mpirun of an MPI built with Slurm support starts one process per task of the allocation;
# "srun --mpi=pmix $calc ..." does the same where Slurm is set up for it.
mpirun "$calc" --batch "$list" --out "$out"
