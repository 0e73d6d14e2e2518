# bash completion for korvel-cli, written from its option table: do not edit
_korvel_cli() {
  local cur prev command word words
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="ports scan info set-baud clear read-cards check journal"
  local common="--json --lang --trace --no-journal --help --version"

  case $prev in
    --lang)
      mapfile -t COMPREPLY < <(compgen -W "en gb big5" -- "$cur")
      return ;;
    --assign)
      mapfile -t COMPREPLY < <(compgen -W "COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 COM10 COM11 COM12 COM13 COM14 COM15 COM16" -- "$cur")
      return ;;
    --unassign)
      mapfile -t COMPREPLY < <(compgen -W "COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 COM10 COM11 COM12 COM13 COM14 COM15 COM16" -- "$cur")
      return ;;
    --port)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16" -- "$cur")
      return ;;
    --device)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --setting)
      mapfile -t COMPREPLY < <(compgen -W "4800,n,8,1 4800,e,8,1 9600,n,8,1 9600,e,8,1 19200,n,8,1 19200,e,8,1 38400,n,8,1 38400,e,8,1 57600,n,8,1 57600,e,8,1 115200,n,8,1 115200,e,8,1" -- "$cur")
      return ;;
    --serial)
      return ;;
    --since)
      return ;;
    --count)
      return ;;
    --seconds)
      return ;;
  esac
  if ((COMP_CWORD > 1)); then
    case ${COMP_WORDS[COMP_CWORD - 2]} in
      --assign)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return ;;
    esac
  fi

  command=
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case " $commands " in *" $word "*) command=$word ;; esac
  done

  case $command in
    "") words="$commands $common" ;;
    ports) words="--assign --unassign $common" ;;
    scan) words="--no-lock --all --port $common" ;;
    info) words="--port --device --setting --serial $common" ;;
    set-baud) words="4800,n,8,1 4800,e,8,1 9600,n,8,1 9600,e,8,1 19200,n,8,1 19200,e,8,1 38400,n,8,1 38400,e,8,1 57600,n,8,1 57600,e,8,1 115200,n,8,1 115200,e,8,1 --port --device --setting --serial $common" ;;
    clear) words="--port --device --setting --serial --yes $common" ;;
    read-cards) words="--port --device --setting --serial --count --seconds $common" ;;
    check) words="--port --device --setting --serial --count $common" ;;
    journal) words="--serial --since --csv $common" ;;
    *) words=$common ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _korvel_cli korvel-cli
