# Shared by run.sh and test.sh: installs missing Debian packages.

say() { printf '==> %s\n' "$*"; }

# Installs those of the named Debian packages that are not installed yet, as
# root or through sudo; does nothing when all are present.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        say "Debian packages present."
        return
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages ${missing[*]}, and no sudo to install them: install them as root." >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    say "Installing Debian packages: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The error-rate tool pr4ber adds its command line (CLI11), JSON, the plot
# (QCustomPlot, and Qt's SVG module for .svg plots), the engine's
# counter-based random numbers (Random123), Open MPI, with whose mpirun
# several processes share a run, Eigen for the equaliser's linear solve, and
# libfec for the sectors' Reed-Solomon code. The Python module pr4ber adds
# Python's development files, pybind11 and numpy, whose arrays it returns.
BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libgl-dev libxcb1-dev
                librandom123-dev libcli11-dev nlohmann-json3-dev libqcustomplot-dev qt6-svg-dev
                libopenmpi-dev openmpi-bin libeigen3-dev libfec-dev
                python3-dev pybind11-dev python3-pybind11 python3-numpy)
# The package test adds CPack's Debian tools (dpkg-shlibdeps, file), the
# desktop-entry validator and groff for the manual pages; openbox is the
# window manager under which the Measure windows' placement is tested. The
# module's tests run under pytest, with pandas and tqdm for its tables and
# progress bar, and its example notebook under nbconvert with matplotlib and a
# Python kernel.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth imagemagick xdotool x11-utils fonts-dejavu-core
               dpkg-dev file desktop-file-utils groff-base openbox
               python3-pytest python3-pandas python3-tqdm jupyter-nbconvert python3-matplotlib python3-ipykernel)
